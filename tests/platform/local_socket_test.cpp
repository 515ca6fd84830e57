// The one-program guard's socket: the user's alone, each connection counted,
// in place of a crashed run's file, gone with its listener.

#include "platform/posix/local_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using brellix::LocalListener;
using brellix::ReachLocalListener;

class LocalSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "local-socket-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(LocalSocketTest, EachConnectionIsCountedAndTheSocketIsTheUsersAlone) {
  const std::string path = (folder_ / "guard.socket").string();
  std::ofstream(path) << "left by a crashed run";
  {
    std::optional<LocalListener> listener = LocalListener::Listen(path);
    ASSERT_TRUE(listener.has_value());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "the folder it was bound in is left";

    EXPECT_EQ(listener->AcceptWaiting(), 0);
    EXPECT_TRUE(ReachLocalListener(path, std::chrono::milliseconds(300)));
    EXPECT_TRUE(ReachLocalListener(path, std::chrono::milliseconds(300)));
    EXPECT_EQ(listener->AcceptWaiting(), 2);
    EXPECT_EQ(listener->AcceptWaiting(), 0);
  }
  EXPECT_FALSE(fs::exists(path)) << "the socket outlived its listener";
  EXPECT_FALSE(ReachLocalListener(path, std::chrono::milliseconds(200)));
}

TEST_F(LocalSocketTest, APathThatFitsNoAddressIsRefused) {
  const std::string tooLong = (folder_ / std::string(120, 'a')).string();
  EXPECT_FALSE(LocalListener::Listen(tooLong).has_value());
  EXPECT_FALSE(ReachLocalListener(tooLong, std::chrono::milliseconds(100)));
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
