// The application's built-in configuration as the window shell uses it:
// identity and the one window. Fixed at build time, never read from a file.
#pragma once

#include <string_view>

namespace wiki::shell {

inline constexpr std::string_view kProductName = "DiduRaziv";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kPackageDescription = "Standalone DiduRaziv desktop application";
// Names the application's own folder in the configuration folder ($APPDATA).
inline constexpr std::string_view kApplicationId = "org.diduraziv.desktop";

// The window `main`, in logical pixels: frameless (the page draws its own
// title bar and buttons), with the window shadow where the display has one.
struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = kProductName;
  int width = 1200;
  int height = 800;
  int min_width = 800;
  int min_height = 600;
  bool resizable = true;
};

inline constexpr WindowConfig kMainWindow{};

}  // namespace wiki::shell
