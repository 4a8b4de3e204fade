/*
 * Draws a padlock with GDI into any rectangle: a grey shackle arc with two legs, then a gold
 * rounded body with a dark keyhole. Each step creates its own pens and brushes, selects them, then
 * restores the old ones and deletes its own.
 */
#include "win32/padlock_picture.h"

namespace velora::win32 {
namespace {

// Picture coordinates are 0..32; x and y scale them into the area.
struct Frame {
    RECT area;
    // MulDiv scales a 0..32 picture unit to the area's width; for a 64-pixel-wide area, x 9
    // becomes left + 18.
    int X(int x) const { return area.left + MulDiv(x, area.right - area.left, 32); }
    int Y(int y) const { return area.top + MulDiv(y, area.bottom - area.top, 32); }
};

void DrawShackle(HDC dc, const Frame& frame) {
    // The pen is three picture units wide in pixels, so the shackle thickens as the area grows.
    HPEN pen = CreatePen(PS_SOLID, frame.X(3) - frame.X(0), RGB(0x55, 0x5F, 0x6B));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Arc(dc, frame.X(9), frame.Y(3), frame.X(23), frame.Y(19), frame.X(23), frame.Y(11), frame.X(9),
        frame.Y(11));
    MoveToEx(dc, frame.X(9), frame.Y(11), nullptr);
    LineTo(dc, frame.X(9), frame.Y(15));
    MoveToEx(dc, frame.X(23), frame.Y(11), nullptr);
    LineTo(dc, frame.X(23), frame.Y(15));
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void DrawBody(HDC dc, const Frame& frame) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x8A, 0x5E, 0x0B));
    HBRUSH body = CreateSolidBrush(RGB(0xE0, 0xB2, 0x42));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, body);
    RoundRect(dc, frame.X(5), frame.Y(14), frame.X(27), frame.Y(30), frame.X(6) - frame.X(0),
              frame.Y(6) - frame.Y(0));
    HBRUSH keyhole = CreateSolidBrush(RGB(0x4A, 0x32, 0x05));
    SelectObject(dc, keyhole);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, frame.X(14), frame.Y(18), frame.X(18), frame.Y(23));
    Rectangle(dc, frame.X(15), frame.Y(21), frame.X(17), frame.Y(26));
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(keyhole);
    DeleteObject(body);
    DeleteObject(pen);
}

}  // namespace

void DrawPadlock(HDC dc, RECT area) {
    const Frame frame{area};
    // The shackle goes first so that the body covers its leg ends: the legs reach y 15 and the
    // body starts at 14.
    DrawShackle(dc, frame);
    DrawBody(dc, frame);
}

}  // namespace velora::win32
