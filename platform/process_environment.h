// Facts about the running process and the per-thread set-up it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace varnox::platform {

// COM stays initialised for the calling thread while this object lives.
class IComScope {
 public:
  virtual ~IComScope() = default;
};

class IProcessEnvironment {
 public:
  virtual ~IProcessEnvironment() = default;
  // The whole command line, program path included, as the system holds it.
  virtual std::wstring CommandLine() const = 0;
  // Full path of the running executable, at any length; empty when the
  // system cannot give it.
  virtual std::wstring ModulePath() const = 0;
  // Milliseconds since the system started; wraps after 49.7 days.
  virtual std::uint32_t TickCount() const = 0;
  virtual void InitCommonControls() = 0;
  // Initialises COM (apartment threaded) for the calling thread.
  virtual std::unique_ptr<IComScope> InitCom() = 0;
  // The language the user reads the system's own windows in (a Windows
  // language id); never the formatting locale, which may differ.
  virtual std::uint16_t UserUiLanguage() const = 0;
  // What the user's formatting locale puts between a number's whole and
  // fractional digits (at most three characters); empty when the system
  // cannot say.
  virtual std::wstring UserDecimalSeparator() const = 0;
};

}  // namespace varnox::platform
