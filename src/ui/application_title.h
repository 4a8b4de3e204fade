#pragma once

namespace velora::ui {

// The application object's title: the caption of every message box.
inline constexpr const char* kApplicationTitle = "Velora Exporter - Tolvi To Velora";

}  // namespace velora::ui
