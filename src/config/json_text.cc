#include "config/json_text.h"

namespace lexara {
namespace {

using nlohmann::json;

// A pass over the document that keeps nothing and stops at the first
// array or object beyond the limit: the parse that builds values runs only
// over a document that passed it.
class DepthCheck final : public nlohmann::json_sax<json> {
 public:
  bool too_deep = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Enter() {
    if (++depth_ > kMaxJsonDepth) too_deep = true;
    return !too_deep;
  }
  bool Leave() {
    --depth_;
    return true;
  }
  size_t depth_ = 0;
};

}  // namespace

bool ParseBoundedJson(std::string_view text, json* out, std::string* why) {
  *out = json();
  DepthCheck check;
  if (!json::sax_parse(text, &check, json::input_format_t::json, true, false)) {
    *why = check.too_deep ? "nested deeper than " + std::to_string(kMaxJsonDepth) : "not JSON";
    return false;
  }
  *out = json::parse(text, nullptr, false);
  if (out->is_discarded()) {
    *out = json();
    *why = "not JSON";
    return false;
  }
  return true;
}

}  // namespace lexara
