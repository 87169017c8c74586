/*
 * Builds test names at compile time and run time together: the number of fields of a case is found
 * by the compiler, which picks the matching way to take the case apart. Each field is then offered
 * in order to a converter chosen by its type, until two have given words. All text passes through
 * one filter that leaves only letters, digits and underscores, the characters GoogleTest names can
 * hold. The index is added last, after any shortening.
 */
#pragma once

// A readable name for a case of a parameterised test, so that a failure
// names it and `ctest -R` can pick it: the first fields of the case (an
// aggregate of strings, numbers, characters and lists of strings) in
// letters and digits, then the case's index, which keeps two cases with the
// same first fields apart.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, NumberTextTest, ValuesIn(kCases), CaseName{});
//   gives Cases/NumberTextTest.SignDigits/minus3_25_2_2

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rorodir {
namespace case_name_detail {

// Stands in for a field of whatever type is asked for. The conversion has no body, so it may be
// used only where nothing is evaluated, as in the requires expression below.
struct AnyField {
  template <class T>
  operator T() const;
};

// True if T can be brace-initialised from as many values as there are Fields.
template <class T, class... Fields>
constexpr bool BracesTake = requires { T{Fields{}...}; };

// The number of fields of an aggregate of up to 12 fields (0: not one).
template <class T>
constexpr int FieldCount() {
  using A = AnyField;
  // Tried from 12 downwards because braces also accept fewer values than there are fields: a
  // struct of three takes one, two or three, and the first success must be the three. A case with
  // more than 12 fields would answer 12 and then fail to compile in Describe.
  if constexpr (!std::is_aggregate_v<T>) return 0;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A, A, A, A, A, A>) return 12;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A, A, A, A, A>) return 11;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A, A, A, A>) return 10;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A, A, A>) return 9;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A, A>) return 8;
  else if constexpr (BracesTake<T, A, A, A, A, A, A, A>) return 7;
  else if constexpr (BracesTake<T, A, A, A, A, A, A>) return 6;
  else if constexpr (BracesTake<T, A, A, A, A, A>) return 5;
  else if constexpr (BracesTake<T, A, A, A, A>) return 4;
  else if constexpr (BracesTake<T, A, A, A>) return 3;
  else if constexpr (BracesTake<T, A, A>) return 2;
  else if constexpr (BracesTake<T, A>) return 1;
  else return 0;
}

// Appends text to out as one word, joined by an underscore. A run of other characters becomes a
// single underscore: "-3.25" gives minus3_25 and "*.txt" gives star_txt.
inline void AddWord(std::string& out, std::string_view text) {
  std::string word;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
      word += c;
    } else if (c == '-' && word.empty()) {
      word += "minus";
    } else if (c == '*' || c == '?') {
      if (!word.empty() && word.back() != '_') word += '_';
      word += c == '*' ? "star_" : "any_";
    } else if (!word.empty() && word.back() != '_') {
      word += '_';
    }
  }
  while (!word.empty() && word.back() == '_') word.pop_back();
  // Also reached by text with nothing usable in it, such as "...", so a field always leaves a
  // mark.
  if (word.empty()) word = "empty";
  if (!out.empty()) out += '_';
  out += word;
}

// One field in words; false for a field that says nothing readable.
template <class F>
bool AddField(std::string& out, const F& field) {
  using D = std::decay_t<F>;
  // The order matters: bool and char are integral types too, and must be caught before the general
  // integer branch or true would read 1 instead of yes.
  if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    AddWord(out, field);
    return true;
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    // A string_view must not be made from a null pointer. Character arrays come here as well, as
    // decay turns them into pointers.
    AddWord(out, field ? std::string_view(field) : std::string_view("null"));
    return true;
  } else if constexpr (std::is_same_v<D, bool>) {
    AddWord(out, field ? "yes" : "no");
    return true;
  } else if constexpr (std::is_same_v<D, char>) {
    // Written as its code, 0 to 255, since a punctuation character would be lost in AddWord: '*'
    // gives 42.
    AddWord(out, std::to_string(static_cast<int>(static_cast<unsigned char>(field))));
    return true;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    if constexpr (std::is_enum_v<D>) {
      // A scoped enum does not convert to a number by itself, hence the cast.
      AddWord(out, std::to_string(static_cast<long long>(field)));
    } else {
      AddWord(out, std::to_string(field));
    }
    return true;
  } else if constexpr (std::is_floating_point_v<D>) {
    // Avoids the fixed six decimals of std::to_string, which would make 3.25 into 3_250000.
    std::string text = ::testing::PrintToString(field);
    AddWord(out, text);
    return true;
  } else if constexpr (std::is_same_v<D, std::vector<std::string>>) {
    std::string joined;
    for (const std::string& s : field) joined += s + " ";
    // An empty list reads none, while a list holding one empty string reaches AddWord as a space
    // and reads empty.
    AddWord(out, joined.empty() ? "none" : joined);
    return true;
  } else {
    return false;
  }
}

template <class T>
std::string Describe(const T& value) {
  std::string out;
  constexpr int n = FieldCount<T>();
  // The first two fields that say something.
  int added = 0;
  // Once two fields have been added the converter is no longer called. An unreadable field does
  // not use up a place, so a nested struct followed by 7, "ab" and 3 gives 7_ab.
  const auto add = [&](const auto& field) {
    if (added < 2 && AddField(out, field)) ++added;
  };
  // A parameter that is not an aggregate, such as a plain int or string, is treated as a single
  // field.
  if constexpr (n == 0) {
    AddField(out, value);
  } else if constexpr (n == 1) {
    // A structured binding needs exactly as many names as there are fields, so each count has its
    // own branch, and those for other counts are discarded. Raising the limit of 12 means
    // extending both this chain and FieldCount.
    const auto& [a] = value;
    add(a);
  } else if constexpr (n == 2) {
    const auto& [a, b] = value;
    add(a), add(b);
  } else if constexpr (n == 3) {
    const auto& [a, b, c] = value;
    add(a), add(b), add(c);
  } else if constexpr (n == 4) {
    const auto& [a, b, c, d] = value;
    add(a), add(b), add(c), add(d);
  } else if constexpr (n == 5) {
    const auto& [a, b, c, d, e] = value;
    add(a), add(b), add(c), add(d), add(e);
  } else if constexpr (n == 6) {
    const auto& [a, b, c, d, e, f] = value;
    add(a), add(b), add(c), add(d), add(e), add(f);
  } else if constexpr (n == 7) {
    const auto& [a, b, c, d, e, f, g] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g);
  } else if constexpr (n == 8) {
    const auto& [a, b, c, d, e, f, g, h] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g), add(h);
  } else if constexpr (n == 9) {
    const auto& [a, b, c, d, e, f, g, h, i] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g), add(h), add(i);
  } else if constexpr (n == 10) {
    const auto& [a, b, c, d, e, f, g, h, i, j] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g), add(h), add(i), add(j);
  } else if constexpr (n == 11) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g), add(h), add(i), add(j), add(k);
  } else {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = value;
    add(a), add(b), add(c), add(d), add(e), add(f), add(g), add(h), add(i), add(j), add(k), add(l);
  }
  // The cut may fall just after an underscore, so the trim comes after it; otherwise the index
  // would follow two.
  if (out.size() > 48) out.resize(48);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

}  // namespace case_name_detail

struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    const std::string words = case_name_detail::Describe(info.param);
    // The index is added outside the 48-character limit, so long names that are cut to the same
    // text still differ.
    return (words.empty() ? "case" : words) + "_" + std::to_string(info.index);
  }
};

}  // namespace rorodir
