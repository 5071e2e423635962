// Its own test binary: it replaces the global operator new to count what the decoder allocates,
// which no other test should run under.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "protocol/key_decoder.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

namespace {

void* counted(std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every plain form, so whatever one of them allocates the matching delete frees.
void* operator new(std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace nightjar::protocol {
namespace {

// The allocations made while decoding `bytes`, decoded once before so that whatever is made on
// first use (the key table's index) is there.
long allocationsDecoding(std::string_view bytes) {
  KeyDecoder first;
  first.feed(bytes, 0);
  while (first.next(1000).took()) {
  }
  KeyDecoder d;
  allocations = 0;
  counting = true;
  d.feed(bytes, 1000);
  KeyDecoder::Result r = d.next(1000);
  while (r.took()) r = d.next(1000);
  counting = false;
  return allocations;
}

TEST(KeyDecoderAllocations, NoneForAModifiedKeyOutsideTheTable) {
  // kitty's Ctrl-Up with Num Lock, and with an event type; Ctrl-Delete with Caps Lock.
  EXPECT_EQ(allocationsDecoding("\x1b[1;133A"), 0);
  EXPECT_EQ(allocationsDecoding("\x1b[1;5:1A"), 0);
  EXPECT_EQ(allocationsDecoding("\x1b[3;69~"), 0);
  // The longest number there is, which still reads as no key.
  EXPECT_EQ(allocationsDecoding("\x1b[4294967295;69~"), 0);
}

TEST(KeyDecoderAllocations, NoneForAKeyInTheTable) {
  EXPECT_EQ(allocationsDecoding("\x1b[1;5A"), 0);
  EXPECT_EQ(allocationsDecoding("\x1bOP"), 0);
}

// A stream that always leaves a sequence unfinished, fed for a megabyte as the reader feeds it
// (a byte at a time, while more waits): the decoder holds it in what it has, and takes nothing.
TEST(KeyDecoderAllocations, NoneForAnEndlessStream) {
  for (const std::string_view unit : {"\x1b", "\xc3", "\x1bO", "\x1b[1;"}) {
    (void)allocationsDecoding(unit);
    KeyDecoder d;
    allocations = 0;
    counting = true;
    for (std::size_t i = 0; i < (1u << 20); ++i) {
      while (d.next(0, true).took()) {
      }
      (void)d.feed(unit.substr(i % unit.size(), 1), 0);
    }
    counting = false;
    EXPECT_EQ(allocations, 0) << ::testing::PrintToString(unit);
  }
}

}  // namespace
}  // namespace nightjar::protocol
