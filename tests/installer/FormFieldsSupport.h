#pragma once

// The fields of an application/x-www-form-urlencoded body, decoded, in their order.
#include <string>
#include <utility>
#include <vector>

namespace formtest {

inline std::string Decoded(std::string const& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

inline std::vector<std::pair<std::string, std::string>> Fields(std::string const& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t amp = body.find('&', start);
    if (amp == std::string::npos) amp = body.size();
    std::string const field = body.substr(start, amp - start);
    std::size_t const eq = field.find('=');
    fields.emplace_back(Decoded(field.substr(0, eq)), eq == std::string::npos ? "" : Decoded(field.substr(eq + 1)));
    start = amp + 1;
  }
  return fields;
}

// The body of a request whose head ends with an empty line of bare line feeds.
inline std::string BodyOf(std::string const& request) {
  std::size_t const end = request.find("\n\n");
  return end == std::string::npos ? std::string() : request.substr(end + 2);
}

}  // namespace formtest
