#include "toolkit/fixed_notation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace varnox::toolkit {

namespace {

// An unsigned integer of any size: 32-bit limbs, least significant first.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    m_limbs = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    Trim();
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : m_limbs) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry) m_limbs.push_back(static_cast<std::uint32_t>(carry));
  }

  void ShiftLeft(unsigned bits) {
    m_limbs.insert(m_limbs.begin(), bits / 32, 0);
    const unsigned rest = bits % 32;
    if (rest == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : m_limbs) {
      const std::uint32_t next = limb >> (32 - rest);
      limb = (limb << rest) | carry;
      carry = next;
    }
    if (carry) m_limbs.push_back(carry);
  }

  bool Bit(unsigned index) const {
    const unsigned limb = index / 32;
    return limb < m_limbs.size() && ((m_limbs[limb] >> (index % 32)) & 1u);
  }

  // Whether any bit below |index| is set.
  bool AnyBitBelow(unsigned index) const {
    for (unsigned limb = 0; limb < m_limbs.size() && limb * 32 < index; ++limb) {
      const unsigned bits = std::min(32u, index - limb * 32);
      const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
      if (m_limbs[limb] & mask) return true;
    }
    return false;
  }

  void ShiftRight(unsigned bits) {
    const unsigned whole = bits / 32;
    if (whole >= m_limbs.size()) {
      m_limbs.clear();
      return;
    }
    m_limbs.erase(m_limbs.begin(), m_limbs.begin() + whole);
    const unsigned rest = bits % 32;
    if (rest) {
      for (std::size_t i = 0; i < m_limbs.size(); ++i) {
        const std::uint32_t high = i + 1 < m_limbs.size() ? m_limbs[i + 1] << (32 - rest) : 0;
        m_limbs[i] = (m_limbs[i] >> rest) | high;
      }
    }
    Trim();
  }

  void AddOne() {
    for (std::uint32_t& limb : m_limbs) {
      if (++limb != 0) return;
    }
    m_limbs.push_back(1);
  }

  std::string Decimal() const {
    std::vector<std::uint32_t> rest = m_limbs;
    std::string digits;
    while (!rest.empty()) {
      // Divide by 10^9 and write the nine digits of the remainder.
      std::uint64_t remainder = 0;
      for (std::size_t i = rest.size(); i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | rest[i];
        rest[i] = static_cast<std::uint32_t>(current / 1000000000u);
        remainder = current % 1000000000u;
      }
      while (!rest.empty() && rest.back() == 0) rest.pop_back();
      for (int i = 0; i < 9 && (remainder || !rest.empty()); ++i) {
        digits += static_cast<char>('0' + remainder % 10);
        remainder /= 10;
      }
    }
    if (digits.empty()) digits = "0";
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

 private:
  void Trim() {
    while (!m_limbs.empty() && m_limbs.back() == 0) m_limbs.pop_back();
  }

  std::vector<std::uint32_t> m_limbs;
};

}  // namespace

std::string FixedNotation(double magnitude, int precision) {
  if (std::isnan(magnitude)) return "nan";
  if (std::isinf(magnitude)) return "inf";
  if (precision < 0 || precision > kMaxFixedPrecision) return {};

  // magnitude = mantissa * 2^exponent, exactly.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  // Subnormal numbers have no implied leading bit and share this exponent.
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }

  // The value times 10^precision, rounded to an integer: ties go to even.
  BigNumber scaled(mantissa);
  for (int i = 0; i < precision; ++i) scaled.Multiply(10);
  if (exponent >= 0) {
    scaled.ShiftLeft(static_cast<unsigned>(exponent));
  } else {
    const auto dropped = static_cast<unsigned>(-exponent);
    // Both bits must be read before the shift drops them. 2.5 at precision 0 is an exact half over
    // the even 2 and stays 2; 3.5 goes from the odd 3 to 4.
    const bool half = scaled.Bit(dropped - 1);
    const bool aboveHalf = half && scaled.AnyBitBelow(dropped - 1);
    scaled.ShiftRight(dropped);
    if (aboveHalf || (half && scaled.Bit(0))) scaled.AddOne();
  }

  std::string digits = scaled.Decimal();
  const auto places = static_cast<std::size_t>(precision);
  // Ensures a digit before the point: 0.05 at precision 2 gives 5, padded to 005, then 0.05.
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, 1, '.');
  return digits;
}

}  // namespace varnox::toolkit
