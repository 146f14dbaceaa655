// The API key in the Secret Service, as one item of the application's schema.
#include <dlfcn.h>
#include <libsecret/secret.h>

#include <string>

#include "desktop/settings/credential_store.h"

namespace wiki {
namespace {

constexpr const char* kAttribute = "entry";
constexpr const char* kEntry = "llm-api-key";
constexpr const char* kLabel = "DiduRaziv language-model API key";

const SecretSchema* api_key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.diduraziv.DiduRaziv";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = kAttribute;
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// libsecret and the GIO stack under it (a dozen libraries) are loaded when
// the key is first used, not at start: a `call` or `serve` run that never
// touches the key does not pay for mapping them.
constexpr const char* kLibsecret = "libsecret-1.so.0";

struct SecretApi {
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) free = nullptr;
  decltype(&g_io_error_quark) io_error_quark = nullptr;
  decltype(&g_dbus_error_quark) dbus_error_quark = nullptr;
  // Why it could not be loaded; empty when every function is there.
  std::string load_error;
};

template <typename F>
bool find_symbol(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

// Loaded once and kept for the life of the process.
const SecretApi& secret_api() {
  static const SecretApi api = [] {
    SecretApi a;
    void* library = ::dlopen(kLibsecret, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = ::dlerror();
      a.load_error = std::string("cannot load ") + kLibsecret + ": " +
                     (reason != nullptr ? reason : "unknown error");
      return a;
    }
    const bool complete = find_symbol(library, "secret_password_lookup_sync", a.lookup) &&
                          find_symbol(library, "secret_password_store_sync", a.store) &&
                          find_symbol(library, "secret_password_clear_sync", a.clear) &&
                          find_symbol(library, "secret_password_free", a.free) &&
                          find_symbol(library, "g_io_error_quark", a.io_error_quark) &&
                          find_symbol(library, "g_dbus_error_quark", a.dbus_error_quark);
    if (!complete)
      a.load_error = std::string(kLibsecret) + " lacks a function of the Secret Service";
    return a;
  }();
  return api;
}

// Takes ownership of `error` and gives its message.
std::string take_message(GError* error) {
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

// No session bus, or no Secret Service provider on it.
bool is_unreachable(const SecretApi& api, const GError* error) {
  const GQuark dbus = api.dbus_error_quark();
  return error->domain == api.io_error_quark() ||
         g_error_matches(error, dbus, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, dbus, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, dbus, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND);
}

class SecretServiceStore : public CredentialStore {
 public:
  Result<std::optional<std::string>, std::string> read() override {
    const SecretApi& api = secret_api();
    if (!api.load_error.empty()) return failure(api.load_error);
    GError* error = nullptr;
    gchar* secret = api.lookup(api_key_schema(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error != nullptr) {
      if (secret != nullptr) api.free(secret);
      return failure(take_message(error));
    }
    if (secret == nullptr) return std::optional<std::string>();
    std::optional<std::string> value(secret);
    api.free(secret);
    return value;
  }

  Result<void, std::string> write(std::string_view secret) override {
    const SecretApi& api = secret_api();
    if (!api.load_error.empty()) return failure(api.load_error);
    const std::string text(secret);
    GError* error = nullptr;
    const gboolean stored = api.store(api_key_schema(), SECRET_COLLECTION_DEFAULT, kLabel,
                                      text.c_str(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error != nullptr) return failure(take_message(error));
    if (!stored) return failure(std::string("the Secret Service refused the item"));
    return {};
  }

  Result<void, std::string> remove() override {
    const SecretApi& api = secret_api();
    // Without the library, as without a reachable service, no one can read
    // an entry either.
    if (!api.load_error.empty()) return {};
    GError* error = nullptr;
    api.clear(api_key_schema(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error == nullptr) return {};
    if (is_unreachable(api, error)) {
      g_error_free(error);
      return {};
    }
    return failure(take_message(error));
  }
};

}  // namespace

CredentialStore& system_credential_store() {
  static SecretServiceStore* const store = new SecretServiceStore();
  return *store;
}

}  // namespace wiki
