// The deepest request line the decoder accepts, run through every walk that recurses over it, needs
// far less stack than a secondary thread has on macOS (512 KiB), the smallest the daemon's reader and
// request tasks get. Measured by painting a thread's stack and finding how much of it was written.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config_check.h"
#include "config_file.h"
#include "protocol.h"

namespace ostrivel {
namespace {

constexpr size_t kMacSecondaryStack = 512 * 1024;
constexpr unsigned char kPaint = 0xA5;

// Runs `work` on a thread with a painted stack of `size` bytes; the bytes of it that were written.
size_t stackUsed(size_t size, const std::function<void()>& work) {
  std::vector<unsigned char> stack(size, kPaint);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack.data(), stack.size());
  pthread_t thread;
  auto* task = const_cast<std::function<void()>*>(&work);
  EXPECT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  (*static_cast<std::function<void()>*>(arg))();
                  return nullptr;
                },
                task),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // The stack grows down from the end of the buffer.
  size_t untouched = 0;
  while (untouched < stack.size() && stack[untouched] == kPaint) ++untouched;
  return stack.size() - untouched;
}

// `{"type":"connect","id":"1","config":` then nesting down to the deepest level allowed, made of
// objects or of arrays.
std::string deepestLine(bool objects) {
  const size_t inner = kMaxRequestDepth - 2;  // the request object and the configuration are levels too
  std::string line = R"({"type":"connect","id":"1","config":{"a":)";
  for (size_t i = 0; i < inner; ++i) line += objects ? R"({"a":)" : "[";
  line += "0";
  for (size_t i = 0; i < inner; ++i) line += objects ? "}" : "]";
  return line + "}}";
}

TEST(Stack, TheDeepestAcceptedLineNeedsAFractionOfASecondaryThreadsStack) {
  for (const bool objects : {true, false}) {
    const std::string line = deepestLine(objects);
    SCOPED_TRACE(objects ? "objects" : "arrays");
    // What a reader does with a line, and then what a connect's task does with its configuration.
    const size_t used = stackUsed(4 * kMacSecondaryStack, [&] {
      Request req;
      EXPECT_EQ(decodeRequest(line, req), std::nullopt);
      Response response;
      response.ID = req.ID;
      (void)encode(response);
      EXPECT_TRUE(checkConfig(req.Config));
      std::string text;
      EXPECT_EQ(encodeConfig(req.Config, text), std::nullopt);
      const nlohmann::json copy = req.Config;
      EXPECT_EQ(copy, req.Config);
    });
    std::printf("deepest line of %s: %zu bytes of stack\n", objects ? "objects" : "arrays", used);
    EXPECT_LT(used, kMacSecondaryStack / 4);
  }
}

}  // namespace
}  // namespace ostrivel
