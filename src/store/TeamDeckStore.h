#pragma once

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "store/DeckStore.h"
#include "store/PgSql.h"

// A team's deck store on a PostgreSQL server, shared by every window and
// command line given its URL. A deck is found by its fingerprint (what the
// file is, not where: see findsByFingerprint()), so a share mounted at
// another path on each machine, or a copy kept with its time, is served from
// what anyone read before. Each deck's texts, folded as the search folds
// them, sit beside it under a pg_trgm GIN index that picks candidate decks;
// the rows still come from the program's own find on the kept deck.
//
// Many users at once: a deck is stored once (INSERT ... ON CONFLICT DO
// NOTHING on its fingerprint, reader version and depth), and rows are never
// changed once stored, so readers need no locks. A role that may only read
// searches without writing. The program makes and upgrades its tables,
// under a schema version, where its role may, and says clearly when not.
//
// Faults cost time, never rows: the server down, unreachable, slow, restarted
// or full, or the URL wrong, are said once (the URL without its password)
// and the search goes on by reading the files.
//
// Safe to use from several threads: each takes a connection of its own.
class TeamDeckStore final : public DeckStore {
 public:
  // The version of the tables this program makes; a store of a newer one is
  // left alone.
  static constexpr int schemaVersion = 1;
  // Seconds a connection may take before the server counts as unreachable.
  static constexpr int connectTimeoutSeconds = 4;
  // The longest one statement may take before the server counts as too slow.
  static constexpr int statementTimeoutMs = 20000;
  // The longest the trigram index may take to pick the decks of a search
  // among all the store holds; beyond it each batch's decks are checked on
  // their own. Terms in more than one in `pickingMostOf` of them are in too
  // many decks for either to pay: every deck is fetched.
  static constexpr int pickingBudgetMs = 300;
  static constexpr int pickingMostOf = 4;

  // Connects to the store at `url` (postgresql://...), making its tables when
  // missing and the role may. Null, with a warning, when it cannot be used.
  static std::unique_ptr<DeckStore> open(const QString& url, Warn warn);
  ~TeamDeckStore() override;

  // The URL as it may be shown or saved: without a password.
  static QString withoutPassword(const QString& url);

  bool findsByFingerprint() const override { return true; }
  qint64 idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
              const QByteArray& fingerprint) override;
  bool useBody(const QString& path, qint64 id, const std::function<void(QByteArrayView body)>& use) override;
  // One statement for all of them.
  std::vector<Found> idsOf(const std::vector<QByteArray>& fingerprints, int readerVersion,
                           bool deep) override;
  void useBodies(const std::vector<qint64>& ids,
                 const std::function<void(qint64 id, QByteArrayView body)>& use) override;
  void keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep, const QByteArray& body,
            const QByteArray& indexText, const QByteArray& fingerprint) override;
  void flush() override {}
  // Starts the trigram index picking the decks that may hold the terms,
  // beside the look-ups; idsOf() uses its pick once it is in. None: the
  // pick is given per deck in idsOf().
  std::optional<QSet<qint64>> candidates(const QStringList& terms) override;
  // Waits until the pick candidates() started is in, or given up.
  void finishPicking();
  Status status() override;
  int forget(const QStringList& paths) override;
  bool writing() const override;

 private:
  TeamDeckStore(QString url, Warn warn, Pg::Connection first, bool mayWrite);
  void warnOnce(const QString& text);
  // A connection of the pool, made when none is idle; null when the store is given up.
  Pg::Connection take();
  void giveBack(Pg::Connection c);
  // A statement failed on `c`: the store is used no more in this run, said once.
  void giveUp(PGconn* c, const Pg::Result& r);
  // The decks the trigram index picks for these LIKE patterns, at one
  // moment of the store; kept for idsOf() when it answered within its budget.
  void pick(const std::vector<std::vector<QByteArray>>& patterns);

  const QString m_url;    // as given (it may hold a password): only to connect
  const QString m_shown;  // without its password
  const Warn m_warn;
  std::atomic<bool> m_writing{false};  // the role may write, and nothing stopped it
  std::atomic<bool> m_broken{false};
  std::atomic<bool> m_warned{false};
  std::mutex m_mutex;
  std::vector<Pg::Connection> m_idle;
  // LIKE patterns of the terms candidates() was last asked about (each
  // term's pieces): a deck may hold a term when its text matches every
  // pattern of it. None: any deck may.
  std::vector<std::vector<QByteArray>> m_patterns;
  // What the index picked for them: the decks it found, and the moment it
  // looked (a pg_snapshot), after which any deck stored may hold them. None
  // while it looks, or when it gave up.
  struct Picked {
    QSet<qint64> ids;
    QByteArray snapshot;
  };
  std::optional<Picked> m_picked;
  // The index found the terms in more than one in pickingMostOf of the
  // decks: checking each deck would pass nearly every one, so none is.
  bool m_mostMayHold = false;
  std::future<void> m_picking;
};
