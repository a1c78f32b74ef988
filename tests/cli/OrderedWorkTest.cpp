// The ordered work queue of deckscour-find --jobs: results come back in input
// order whatever the number of threads, and a result too large to hold goes
// out in parts, still in order, without holding the whole of it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>

#include "cli/OrderedWork.h"

namespace {

// What input `i` writes: a line, or for every fifth input a run of parts
// that together pass the flush size several times over.
constexpr int partsOfALargeResult = 5;
const QByteArray largePart(OrderedWork::flushAtBytes / 2, 'x');

bool isLarge(int i) {
  return i % 5 == 1;
}

QByteArray expectedOutput(int inputs) {
  QByteArray all;
  for (int i = 0; i < inputs; ++i) {
    if (isLarge(i))
      for (int p = 0; p < partsOfALargeResult; ++p) all += largePart + QByteArray::number(i) + '\n';
    all += "done " + QByteArray::number(i) + '\n';
  }
  return all;
}

}  // namespace

TEST(OrderedWork, LargeResultsGoOutInPartsInInputOrderForEveryNumberOfJobs) {
  constexpr int inputs = 12;
  for (int jobs : {1, 2, 3, 8}) {
    QByteArray delivered;
    qsizetype largestDelivery = 0;
    int deliveries = 0;
    {
      OrderedWork work(
          jobs,
          [](const QString& input, const OrderedWork::Flush& flush) {
            const int i = input.toInt();
            OrderedWork::Result result;
            if (isLarge(i)) {
              for (int p = 0; p < partsOfALargeResult; ++p) {
                result.out += largePart + QByteArray::number(i) + '\n';
                flush(result.out);
              }
            }
            result.out += "done " + QByteArray::number(i) + '\n';
            result.found = 1;
            return result;
          },
          [&](OrderedWork::Result& result) {
            delivered += result.out;
            largestDelivery = std::max(largestDelivery, result.out.size());
            ++deliveries;
          });
      for (int i = 0; i < inputs; ++i) work.add(QString::number(i));
      work.finish();
    }
    EXPECT_TRUE(delivered == expectedOutput(inputs)) << jobs << " jobs";
    // Each large result went out in parts, none much over the flush size.
    EXPECT_GT(deliveries, inputs) << jobs << " jobs";
    EXPECT_LE(largestDelivery, OrderedWork::flushAtBytes + largePart.size() + 16) << jobs << " jobs";
  }
}
