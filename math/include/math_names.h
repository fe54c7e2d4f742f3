#pragma once
// Compile-time trace names of the math templates ("tqmath::Vec<double,2>::at"): the element
// types are spelled as the rest of the system spells them, so reports read the same on
// every platform. The texts have static storage, as trace scopes keep the pointer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tqmath::detail {

template <std::size_t L>
struct FixedText {
  char s[L]{};
  constexpr FixedText() = default;
  constexpr FixedText(const char (&text)[L]) { std::copy_n(text, L, s); }
  static constexpr std::size_t length() { return L - 1; }
};

template <FixedText... Parts>
struct Joined {
  static constexpr std::size_t kLength = (Parts.length() + ...);
  static constexpr std::array<char, kLength + 1> value = [] {
    std::array<char, kLength + 1> out{};
    std::size_t k = 0;
    ((std::copy_n(Parts.s, Parts.length(), out.data() + k), k += Parts.length()), ...);
    return out;
  }();
};

constexpr std::size_t DigitCount(std::size_t n) { return n < 10 ? 1 : 1 + DigitCount(n / 10); }

template <std::size_t N>
constexpr FixedText<DigitCount(N) + 1> DigitsOf() {
  FixedText<DigitCount(N) + 1> out;
  std::size_t n = N;
  for (std::size_t k = DigitCount(N); k-- > 0; n /= 10) out.s[k] = static_cast<char>('0' + n % 10);
  return out;
}

template <typename T> struct TypeSpelling;
template <> struct TypeSpelling<signed char> { static constexpr FixedText value{"signed char"}; };
template <> struct TypeSpelling<unsigned char> { static constexpr FixedText value{"unsigned char"}; };
template <> struct TypeSpelling<short> { static constexpr FixedText value{"short"}; };
template <> struct TypeSpelling<unsigned short> { static constexpr FixedText value{"unsigned short"}; };
template <> struct TypeSpelling<int> { static constexpr FixedText value{"int"}; };
template <> struct TypeSpelling<unsigned int> { static constexpr FixedText value{"unsigned int"}; };
template <> struct TypeSpelling<long> { static constexpr FixedText value{"__int64"}; };
template <> struct TypeSpelling<unsigned long> { static constexpr FixedText value{"unsigned __int64"}; };
template <> struct TypeSpelling<long long> { static constexpr FixedText value{"__int64"}; };
template <> struct TypeSpelling<unsigned long long> { static constexpr FixedText value{"unsigned __int64"}; };
template <> struct TypeSpelling<float> { static constexpr FixedText value{"float"}; };
template <> struct TypeSpelling<double> { static constexpr FixedText value{"double"}; };

// "tqmath::Vec<T,N>::<member>"
template <typename T, std::size_t N, FixedText Member>
constexpr const char* VecFnName() {
  return Joined<FixedText{"tqmath::Vec<"}, TypeSpelling<T>::value, FixedText{","}, DigitsOf<N>(),
                FixedText{">::"}, Member>::value.data();
}

// "tqmath::Mat<T,R,C>::<member>"
template <typename T, std::size_t R, std::size_t C, FixedText Member>
constexpr const char* MatFnName() {
  return Joined<FixedText{"tqmath::Mat<"}, TypeSpelling<T>::value, FixedText{","}, DigitsOf<R>(),
                FixedText{","}, DigitsOf<C>(), FixedText{">::"}, Member>::value.data();
}

}  // namespace tqmath::detail
