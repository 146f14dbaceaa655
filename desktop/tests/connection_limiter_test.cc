// Who makes room when one peer holds too many connections, and what a stop
// does to the connections that wait and to those that are busy.
#include "desktop/serve_parts/connection_limiter.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace wiki {
namespace {

// One connection as a socket pair: the limiter holds `ours`, and `theirs`
// shows whether it was cut.
struct Pair {
  int ours = -1;
  int theirs = -1;
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      ours = fds[0];
      theirs = fds[1];
    }
  }
  ~Pair() {
    ::close(ours);
    ::close(theirs);
  }
  // Cut: the limiter's side reads the end at once, with nothing sent.
  bool cut() const {
    char c;
    return ::recv(ours, &c, 1, MSG_DONTWAIT) == 0;
  }
  // An answer written on the limiter's side reaches the peer.
  bool can_answer() const {
    char c = 'a';
    if (::send(ours, &c, 1, MSG_NOSIGNAL) != 1) return false;
    return ::recv(theirs, &c, 1, MSG_DONTWAIT) == 1 && c == 'a';
  }
};

TEST(ConnectionLimiter, APeerAtItsLimitMakesRoomByCuttingItsOldestWaitingConnection) {
  ConnectionLimiter limiter(3);
  Pair a, b, c, d, e, other;
  ASSERT_TRUE(limiter.admit("127.0.0.1", a.ours));
  ASSERT_TRUE(limiter.admit("127.0.0.1", b.ours));
  ASSERT_TRUE(limiter.admit("127.0.0.1", c.ours));
  limiter.begin_request(a.ours);                        // the oldest, but busy
  ASSERT_TRUE(limiter.admit("127.0.0.2", other.ours));  // another peer has its own count

  EXPECT_TRUE(limiter.admit("127.0.0.1", d.ours));
  EXPECT_FALSE(a.cut());
  EXPECT_TRUE(b.cut());
  EXPECT_FALSE(c.cut());
  EXPECT_FALSE(other.cut());
  // A request the cut one had already read is still answered.
  EXPECT_TRUE(b.can_answer());

  // A connection that was cut no longer counts, nor does one that left.
  EXPECT_FALSE(limiter.end_request(b.ours));
  limiter.leave(b.ours);
  limiter.leave(c.ours);
  EXPECT_TRUE(limiter.admit("127.0.0.1", e.ours));
  EXPECT_FALSE(d.cut());
}

TEST(ConnectionLimiter, RefusesWhenEveryConnectionOfThePeerIsBusy) {
  ConnectionLimiter limiter(2);
  Pair a, b, c;
  ASSERT_TRUE(limiter.admit("127.0.0.1", a.ours));
  ASSERT_TRUE(limiter.admit("127.0.0.1", b.ours));
  limiter.begin_request(a.ours);
  limiter.begin_request(b.ours);
  EXPECT_FALSE(limiter.admit("127.0.0.1", c.ours));
  EXPECT_FALSE(a.cut());
  EXPECT_FALSE(b.cut());
  // Once one waits again it is the one to go.
  EXPECT_TRUE(limiter.end_request(b.ours));
  EXPECT_TRUE(limiter.admit("127.0.0.1", c.ours));
  EXPECT_TRUE(b.cut());
}

TEST(ConnectionLimiter, StopCutsWaitingConnectionsAndLetsBusyOnesFinish) {
  ConnectionLimiter limiter(8);
  Pair waiting, busy, late;
  ASSERT_TRUE(limiter.admit("127.0.0.1", waiting.ours));
  ASSERT_TRUE(limiter.admit("127.0.0.1", busy.ours));
  limiter.begin_request(busy.ours);
  limiter.stop();
  EXPECT_TRUE(waiting.cut());
  EXPECT_FALSE(busy.cut());
  // The busy one is answered and then closes instead of waiting again.
  EXPECT_FALSE(limiter.end_request(busy.ours));
  EXPECT_FALSE(limiter.admit("127.0.0.1", late.ours));
}

}  // namespace
}  // namespace wiki
