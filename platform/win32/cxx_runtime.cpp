// What the C++ runtime does when something goes wrong, for the installer,
// which is built without exceptions. The library's versions throw, and
// throwing would bring in the unwinder, the exception classes and the
// terminate handler with its symbol demangler: most of the program's size.
// Here every such path ends the process with abort(), as an uncaught
// exception ends it; allocation failure among them.
//
// These definitions are part of the executable itself, so the linker never
// takes the library's.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "toolkit/win32/windows_api.h"

namespace {

[[noreturn]] void Fail() { std::abort(); }

void* Allocate(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) Fail();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// The containers' and strings' error paths (bits/functexcept.h).
namespace std {
void __throw_bad_exception() { Fail(); }
void __throw_bad_alloc() { Fail(); }
void __throw_bad_array_new_length() { Fail(); }
void __throw_bad_cast() { Fail(); }
void __throw_bad_typeid() { Fail(); }
void __throw_logic_error(const char*) { Fail(); }
void __throw_domain_error(const char*) { Fail(); }
void __throw_invalid_argument(const char*) { Fail(); }
void __throw_length_error(const char*) { Fail(); }
void __throw_out_of_range(const char*) { Fail(); }
void __throw_out_of_range_fmt(const char*, ...) { Fail(); }
void __throw_runtime_error(const char*) { Fail(); }
void __throw_range_error(const char*) { Fail(); }
void __throw_overflow_error(const char*) { Fail(); }
void __throw_underflow_error(const char*) { Fail(); }
void __throw_ios_failure(const char*) { Fail(); }
void __throw_ios_failure(const char*, int) { Fail(); }
void __throw_system_error(int) { Fail(); }
void __throw_future_error(int) { Fail(); }
void __throw_bad_function_call() { Fail(); }
}  // namespace std

// A pure virtual function called through a half-built or destroyed object.
extern "C" void __cxa_pure_virtual() { Fail(); }
extern "C" void __cxa_deleted_virtual() { Fail(); }

// Function-local statics are initialised once even when two threads reach
// them together. The guard's first byte tells the compiler's inline check
// that the object is ready; its second word marks an initialisation under
// way, so nested statics (each with its own guard) never wait on each other.
namespace {

struct Guard {
  volatile LONG ready;
  volatile LONG busy;
};
static_assert(sizeof(Guard) == sizeof(std::int64_t));

}  // namespace

extern "C" int __cxa_guard_acquire(std::int64_t* guard) {
  auto* state = reinterpret_cast<Guard*>(guard);
  for (;;) {
    if (::InterlockedCompareExchange(&state->ready, 0, 0) != 0) return 0;
    if (::InterlockedCompareExchange(&state->busy, 1, 0) == 0) {
      if (::InterlockedCompareExchange(&state->ready, 0, 0) == 0) return 1;  // this thread initialises
      ::InterlockedExchange(&state->busy, 0);
      return 0;
    }
    ::SwitchToThread();
  }
}

extern "C" void __cxa_guard_release(std::int64_t* guard) {
  auto* state = reinterpret_cast<Guard*>(guard);
  ::InterlockedExchange(&state->ready, 1);
  ::InterlockedExchange(&state->busy, 0);
}

extern "C" void __cxa_guard_abort(std::int64_t* guard) {
  ::InterlockedExchange(&reinterpret_cast<Guard*>(guard)->busy, 0);
}
