// libFuzzer target: any bytes read as an e-mail message or as HTML give a
// text or a clear error, never a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extract/html_text.h"
#include "extract/mail_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)wiki::render_mail_note(bytes);
  (void)wiki::html_to_text(bytes);
  return 0;
}
