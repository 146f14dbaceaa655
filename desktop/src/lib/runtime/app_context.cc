/*
 * Gathers the embedded front-end files and fails when index.html is not among them, so a context
 * that is returned has a start page.
 */
#include "desktop/runtime/app_context.h"

namespace wiki {

Result<AppContext, std::string> build_app_context() {
  AppContext context{embedded_assets(), find_embedded_asset("index.html")};
  if (context.start_page == nullptr) {
    return failure(std::string("the embedded front end has no index.html"));
  }
  return context;
}

std::string app_context_failure_text(const std::string& detail) {
  return "failed to create the application context: " + detail;
}

}  // namespace wiki
