#pragma once

#include <QColor>

// The HUD look: raw colours, the roles blocks paint with, and the shapes of controls.
namespace Theme {

// Primitives: raw colours. Only the role tables below use them.
inline constexpr QRgb kGold = 0xFFFBBF24;
inline constexpr QRgb kViolet = 0xFFA78BFA;
inline constexpr QRgb kInk = 0xFF04070D;
inline constexpr QRgb kNavy900 = 0xFF0E1424;
inline constexpr QRgb kMist = 0xFFE7ECFA;
inline constexpr QRgb kSlate = 0xFF93A0BE;
inline constexpr QRgb kLineNavy = 0xFF26324D;
inline constexpr QRgb kNavy800 = 0xFF172036;
inline constexpr QRgb kNavy950 = 0xFF070A12;
inline constexpr QRgb kBarNavy = 0xFF090D18;
inline constexpr QRgb kDrawerNavy = 0xFF0A0F1C;
inline constexpr QRgb kFieldNavy = 0xFF111A2E;

// Roles: what blocks ask for, each with where it shows.
struct Colors
{
    bool dark = true;
    QColor accent = QColor::fromRgba(kGold);         // buttons, selection, glow, default band
    QColor onAccent = QColor::fromRgba(kInk);        // text and icons on the accent
    QColor secondary = QColor::fromRgba(kViolet);    // second accent: reasons, second glow
    QColor surface = QColor::fromRgba(kNavy900);     // cards, dialogs, sheets, menus
    QColor onSurface = QColor::fromRgba(kMist);      // body text
    QColor muted = QColor::fromRgba(kSlate);         // secondary text and icons
    QColor line = QColor::fromRgba(kLineNavy);       // outlines, dividers, chip and menu borders
    QColor raised = QColor::fromRgba(kNavy800);      // tracks of progress bars
    QColor page = QColor::fromRgba(kNavy950);        // page background
    QColor bar = QColor::fromRgba(kBarNavy);         // title bar, navigation rail and bar
    QColor drawer = QColor::fromRgba(kDrawerNavy);   // side drawer
    QColor field = QColor::fromRgba(kFieldNavy);     // input fields
    QColor chip = QColor::fromRgba(kFieldNavy);      // chip background
    QColor snack = QColor::fromRgba(kFieldNavy);     // message bar background
    QColor onSnack = QColor::fromRgba(kMist);        // message bar text
};

const Colors &colors(); // the colours in use (always the dark set)
const Colors &darkColors();
const Colors &lightColors();

QColor withAlpha(const QColor &color, double alpha);

} // namespace Theme
