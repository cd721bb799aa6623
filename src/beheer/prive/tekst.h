#pragma once
// Small text helpers the back office's header and form readers share.
#include <string>
#include <string_view>

namespace tervalo::beheer {

// Without spaces and tabs at either end.
inline std::string_view bijgesneden(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// A-Z as a-z; other bytes as they are.
inline std::string klein(std::string_view t) {
  std::string uit(t);
  for (auto& c : uit)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return uit;
}

}  // namespace tervalo::beheer
