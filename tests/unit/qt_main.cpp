// main of every unit-test executable: the QCoreApplication that fetching over
// Qt Network needs, then the tests. Ends as the program does, with _Exit: the
// network thread may still be running.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  const int status = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
