// The API key in the Secret Service, as one item of the application's schema.
#include <libsecret/secret.h>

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

// Takes ownership of `error` and gives its message.
std::string take_message(GError* error) {
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

// No session bus, or no Secret Service provider on it.
bool is_unreachable(const GError* error) {
  return error->domain == G_IO_ERROR ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND);
}

class SecretServiceStore : public CredentialStore {
 public:
  Result<std::optional<std::string>, std::string> read() override {
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(api_key_schema(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error != nullptr) {
      if (secret != nullptr) secret_password_free(secret);
      return failure(take_message(error));
    }
    if (secret == nullptr) return std::optional<std::string>();
    std::optional<std::string> value(secret);
    secret_password_free(secret);
    return value;
  }

  Result<void, std::string> write(std::string_view secret) override {
    const std::string text(secret);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(api_key_schema(), SECRET_COLLECTION_DEFAULT, kLabel,
                                   text.c_str(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error != nullptr) return failure(take_message(error));
    if (!stored) return failure(std::string("the Secret Service refused the item"));
    return {};
  }

  Result<void, std::string> remove() override {
    GError* error = nullptr;
    secret_password_clear_sync(api_key_schema(), nullptr, &error, kAttribute, kEntry, nullptr);
    if (error == nullptr) return {};
    // Without a reachable service no one can read an entry either.
    if (is_unreachable(error)) {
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
