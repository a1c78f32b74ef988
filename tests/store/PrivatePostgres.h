#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A PostgreSQL server of the tests' own: made with Debian's initdb in a
// temporary folder, listening on a Unix socket there only, stopped and
// removed at the end. Run as the `postgres` user when the tests run as root,
// which the server refuses to be. Not available (binaries() empty) where the
// server package is not installed.
class PrivatePostgres {
 public:
  static QString binaries() {
    const QString dir = QString::fromUtf8(qgetenv("DECKSCOUR_PG_BIN"));
    const QString bin = dir.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : dir;
    return QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))
               ? bin
               : QString();
  }

  PrivatePostgres() {
    if (binaries().isEmpty() || !m_dir.isValid()) return;
    m_dir.setAutoRemove(true);
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (::geteuid() == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (!pg) return;
      m_asUser = QStringLiteral("postgres");
      ::chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid);
    }
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
              QStringLiteral("owner"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8")}))
      return;
    if (start() && !psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE team"))) stop();
  }
  ~PrivatePostgres() { stop(); }

  bool started() const { return m_started; }
  QString socketDir() const { return m_dir.path(); }
  // A URL for the database `team` as `role`.
  QString url(const QString& role = QStringLiteral("owner")) const {
    return QStringLiteral("postgresql://%1@/team?host=%2&port=%3").arg(role, m_dir.path()).arg(port);
  }
  // Runs SQL as the owner; whether it went through.
  bool psql(const QString& database, const QString& sql) const {
    QProcess p;
    p.start(binaries() + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"),
             QString::number(port), QStringLiteral("-U"), QStringLiteral("owner"), QStringLiteral("-d"),
             database, QStringLiteral("-c"), sql});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  bool start() {
    m_started =
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-w"),
             QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-o"),
             QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off").arg(m_dir.path()).arg(port),
             QStringLiteral("start")});
    return m_started;
  }
  void stop() {
    if (!m_started) return;
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    m_started = false;
  }

  const int port = 54320 + static_cast<int>(::getpid() % 1000);

 private:
  bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    const QString exe = binaries() + QLatin1Char('/') + program;
    if (m_asUser.isEmpty())
      p.start(exe, arguments);
    else
      p.start(QStringLiteral("runuser"),
              QStringList{QStringLiteral("-u"), m_asUser, QStringLiteral("--"), exe} + arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir m_dir;
  QString m_asUser;
  bool m_started = false;
};
