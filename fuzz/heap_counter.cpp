// Two ways to see every allocation. Under AddressSanitizer the sanitizer's allocator serves the
// process and reports each allocation and release to hooks. Otherwise this file replaces the C
// library's allocator entry points and forwards to glibc's own implementations, counting each
// block by its usable size, which the release finds again with malloc_usable_size.
#include "heap_counter.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QUARNELL_HEAP_COUNTER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNELL_HEAP_COUNTER_SANITIZER 1
#endif
#endif

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void count_allocation(std::size_t bytes) {
  const std::int64_t now =
      held.fetch_add(static_cast<std::int64_t>(bytes)) + static_cast<std::int64_t>(bytes);
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void count_release(std::size_t bytes) { held.fetch_sub(static_cast<std::int64_t>(bytes)); }

}  // namespace

#ifdef QUARNELL_HEAP_COUNTER_SANITIZER

extern "C" {
// The sanitizers' allocator interface, declared here: not every toolchain ships its header.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void on_malloc(const volatile void*, std::size_t bytes) { count_allocation(bytes); }
// Runs before the block is released, while its size can still be asked.
void on_free(const volatile void* p) { count_release(__sanitizer_get_allocated_size(p)); }

[[maybe_unused]] const int hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);

}  // namespace

#else

#include <malloc.h>
#include <unistd.h>

// glibc's implementations, which it exports under these names for replacements such as this one.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

void* counted(void* p) {
  if (p != nullptr) count_allocation(malloc_usable_size(p));
  return p;
}

void release(void* p) {
  if (p != nullptr) count_release(malloc_usable_size(p));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
void* memalign(std::size_t alignment, std::size_t size) {
  return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(getpagesize()), size); }
void* pvalloc(std::size_t size) {
  const auto page = static_cast<std::size_t>(getpagesize());
  return memalign(page, (size + page - 1) / page * page);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void free(void* p) {
  release(p);
  __libc_free(p);
}

void* realloc(void* p, std::size_t size) {
  const std::size_t before = p != nullptr ? malloc_usable_size(p) : 0;
  void* moved = __libc_realloc(p, size);
  // A failed resize leaves the block as it was; a resize to 0 bytes releases it.
  if (moved == nullptr && size != 0) return nullptr;
  count_release(before);
  return counted(moved);
}

void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, bytes);
}

}  // extern "C"

#endif

namespace quarnell::dat::fuzz {

std::uint64_t start_heap_measurement() {
  const std::int64_t now = held.load();
  peak.store(now);
  return static_cast<std::uint64_t>(now);
}

std::uint64_t heap_peak_since(std::uint64_t start) {
  const auto top = static_cast<std::uint64_t>(peak.load());
  return top > start ? top - start : 0;
}

}  // namespace quarnell::dat::fuzz
