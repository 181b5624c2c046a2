#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QStyle;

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
inline constexpr QRgb kMint = 0xFF2BF0A0;
inline constexpr QRgb kLime = 0xFFA3E635;
inline constexpr QRgb kAmber = 0xFFFFB23F;
inline constexpr QRgb kOrange = 0xFFFF8A3D;
inline constexpr QRgb kRose = 0xFFFF4D6D;
inline constexpr QRgb kPink = 0xFFF472B6;
inline constexpr QRgb kErrorDark = 0xFFFFB4AB;
inline constexpr QRgb kErrorLight = 0xFFBA1A1A;

enum class Brightness { Dark, Light };

// Roles: what blocks ask for, each with where it shows.
struct Colors
{
    bool dark = true;
    QColor accent = QColor::fromRgba(kGold);       // buttons, selection, glow, default band
    QColor onAccent = QColor::fromRgba(kInk);      // text and icons on the accent
    QColor secondary = QColor::fromRgba(kViolet);  // second accent: reasons, second glow
    QColor surface = QColor::fromRgba(kNavy900);   // cards, dialogs, sheets, menus
    QColor onSurface = QColor::fromRgba(kMist);    // body text
    QColor muted = QColor::fromRgba(kSlate);       // secondary text and icons
    QColor line = QColor::fromRgba(kLineNavy);     // outlines, dividers, chip and menu borders
    QColor raised = QColor::fromRgba(kNavy800);    // tracks of progress bars
    QColor page = QColor::fromRgba(kNavy950);      // page background
    QColor bar = QColor::fromRgba(kBarNavy);       // title bar, navigation rail and bar
    QColor drawer = QColor::fromRgba(kDrawerNavy); // side drawer
    QColor field = QColor::fromRgba(kFieldNavy);   // input fields
    QColor chip = QColor::fromRgba(kFieldNavy);    // chip background
    QColor snack = QColor::fromRgba(kFieldNavy);   // message bar background
    QColor onSnack = QColor::fromRgba(kMist);      // message bar text
    QColor error = QColor::fromRgba(kErrorDark);   // form errors
    QColor good = QColor::fromRgba(kMint);         // favourable factors, periods and hours
    QColor danger = QColor::fromRgba(kRose);       // bad factors and periods, destructive buttons
    QColor caution = QColor::fromRgba(kAmber);     // doshas, retrograde planets, hours to avoid
    QColor festival = QColor::fromRgba(kPink);     // festival dots of the month calendar
    QColor heart = QColor::fromRgba(kPink);        // the heart between a matched pair
};

const Colors &colors(); // the colours in use (always the dark set)
const Colors &darkColors();
const Colors &lightColors();
const Colors &colorsFor(Brightness brightness);

QColor withAlpha(const QColor &color, double alpha);
// `top` at `alpha` laid over the opaque `base`.
QColor over(const QColor &top, double alpha, const QColor &base);

// Corner radii, borders and gaps of the controls, in logical pixels.
struct Shapes
{
    double card = 16;
    double cardBorderAlpha = 0.30; // accent
    double cardOpacity = 0.92;     // dark cards only
    double button = 12;
    double outlinedBorderAlpha = 0.60;
    double field = 12;
    double fieldFocusWidth = 1.6;
    double chip = 20;
    double dialog = 18;
    double dialogBorderAlpha = 0.35;
    double sheet = 22; // top corners only
    double sheetBorderAlpha = 0.35;
    double messageBar = 12;
    double messageBarBorderAlpha = 0.50;
    double menu = 12;
    double fab = 16;
    double tapRow = 14;       // tappable list rows
    double compactCard = 12;  // cards in a long list (Muhurta days)
    double row = 8;           // the box around the current row of a list
    double cell = 6;          // calendar days, timeline blocks, the chart's frame
    double tileCorner = 0.28; // of an icon tile's side, so every tile size keeps one shape
    int fieldPadding = 12;
    int divider = 1;
};
const Shapes &shapes(Brightness brightness = Brightness::Dark);

// The colour of a reading band word ("green", "amber", ...); anything else is the accent.
// The match is exact: "Green" is not a band word.
QColor bandColor(const QString &word);

// Text roles of the theme. Sizes are logical pixels.
enum class TextRole {
    LargeTitle,  // 800, spacing 0.6
    MediumTitle, // 700, spacing 0.4
    SmallTitle,
    MediumLabel, // 700, spacing 1.1, muted
    Body,
    BodyMedium,
    Small,
    AppTitle, // the title bar: large title at 19 px, spacing 1.2
};
QFont font(TextRole role);
// A font of the given pixel size, weight and letter spacing.
QFont font(double pixelSize, int weight, double letterSpacing = 0);

// The whole theme for one brightness: colours, shapes, the palette and the style sheet that
// give Qt's standard controls their look.
struct HudTheme
{
    Brightness brightness = Brightness::Dark;
    Colors colors;
    Shapes shapes;
    QPalette palette;
    QString styleSheet;
    QFont font;
};
HudTheme buildHudTheme(Brightness brightness);
// Applies palette, style and style sheet to the application once, at start-up.
void applyHudTheme(QApplication &app, const HudTheme &theme);
// Applies the dark theme to the running application unless it already has it.
void ensureHudTheme();
// The Fusion style with the HUD's metrics and without dotted focus frames.
QStyle *makeHudStyle();

} // namespace Theme
