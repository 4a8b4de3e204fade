#pragma once

#include <windows.h>

namespace velora::win32 {

// The window class and procedure of a top-level window object: the object
// passes itself as CreateWindowExW's creation parameter, the procedure keeps it
// in the window's user data and hands it every message. Window befriends this
// to give access to its window_ member and its OnMessage.
template <typename Window>
struct WindowProcedure {
    // Registers Window::kClassName once per process.
    static void Register(HICON icon = nullptr) {
        static const bool registered = [icon] {
            WNDCLASSEXW window_class{};
            window_class.cbSize = sizeof(window_class);
            window_class.lpfnWndProc = &Procedure;
            window_class.hInstance = GetModuleHandleW(nullptr);
            window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            window_class.hIcon = icon;
            window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            window_class.lpszClassName = Window::kClassName;
            return RegisterClassExW(&window_class) != 0;
        }();
        (void)registered;
    }

    // For WM_NCDESTROY, the window's last message: the object lets go of
    // the window (window_ null, no longer in its user data), then the
    // default handling.
    static LRESULT Detach(Window& self, UINT message, WPARAM wparam, LPARAM lparam) {
        HWND window = self.window_;
        self.window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wparam, lparam);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->window_ = window;
        }
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, wparam, lparam);
        return self->OnMessage(message, wparam, lparam);
    }
};

}  // namespace velora::win32
