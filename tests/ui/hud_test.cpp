/*
 * Tests the HUD look. The checks cover the background painter's geometry for dark and light
 * inputs, its repaint rules and the render caching in HudBackground, and the neon glow, panel and
 * glow-text styles. They also cover the nine-slice glow painter and its cache, the diagonal
 * accent, band colour words, the built theme's palette and sheet, and how GlowHost repaints after
 * a panel changes. Geometry is checked as plain values without painting, while the glow tests
 * paint into an offscreen image and read back alpha.
 */
#include "theme.h"
#include "ui/hud.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Hud : public testing::Test
{
protected:
    // Runs before every TEST_F body, so even the first test sees the HUD theme and its palette and
    // sheet applied to standard widgets.
    Hud() { Theme::ensureHudTheme(); }
};

TEST_F(Hud, BackgroundGeometryOnTheHostWindow)
{
    const HudPainter dark(HudPainter::from(Theme::darkColors()));
    // Glow radii follow the larger side: 0.55 × 1280 = 704, and the second glow is 0.9 of that,
    // 633.6.
    const HudGeometry g = dark.geometry(QSizeF(1280, 720));
    EXPECT_DOUBLE_EQ(g.accentGlow.radius, 704);
    EXPECT_DOUBLE_EQ(g.secondGlow.radius, 633.6);
    EXPECT_EQ(g.accentGlow.centre, QPointF(0.08 * 1280, 0.02 * 720));
    EXPECT_EQ(g.secondGlow.centre, QPointF(0.95 * 1280, 0.92 * 720));
    EXPECT_EQ(g.accentGlow.color, QColor::fromRgba(Theme::kGold));
    EXPECT_EQ(g.secondGlow.color, QColor::fromRgba(Theme::kViolet));
    EXPECT_DOUBLE_EQ(g.accentGlow.opacity, 0.16);
    EXPECT_DOUBLE_EQ(g.secondGlow.opacity, 0.12);

    // Grid lines fall every 36 px from 0 while inside the area. Width 1280 gives 0..1260 (36
    // lines) and height 720 gives 0..684 (20 lines).
    ASSERT_EQ(g.verticalLines.size(), 36u);
    EXPECT_EQ(g.verticalLines.front(), 0);
    EXPECT_EQ(g.verticalLines.back(), 1260);
    ASSERT_EQ(g.horizontalLines.size(), 20u);
    EXPECT_EQ(g.horizontalLines.back(), 684);
    for (std::size_t i = 1; i < g.verticalLines.size(); ++i)
        EXPECT_EQ(g.verticalLines[i] - g.verticalLines[i - 1], 36);

    // The gradient runs from navy at the top to a 5% gold mix laid over that navy at the bottom.
    EXPECT_EQ(g.top, QColor::fromRgba(Theme::kNavy950));
    EXPECT_EQ(g.bottom, Theme::over(QColor::fromRgba(Theme::kGold), 0.05, g.top));
    EXPECT_EQ(g.gridColor, Theme::withAlpha(Qt::white, 0.035));

    // The last line stays inside: 1296 would be past a 1296-wide area's last pixel.
    EXPECT_EQ(dark.geometry(QSizeF(1296, 36)).verticalLines.size(), 36u);
    // One more pixel of width admits the line at 1296, making 37.
    EXPECT_EQ(dark.geometry(QSizeF(1297, 37)).verticalLines.size(), 37u);
    // In a tall area the radius comes from the height: 0.55 × 900.
    EXPECT_EQ(dark.geometry(QSizeF(500, 900)).accentGlow.radius, 0.55 * 900);
}

TEST_F(Hud, LightBackgroundIsFainter)
{
    const HudGeometry g =
        HudPainter(HudPainter::from(Theme::lightColors())).geometry(QSizeF(1280, 720));
    // Light inputs lower both glow opacities and tint the grid and bottom with the light accent
    // instead of white and gold.
    EXPECT_DOUBLE_EQ(g.accentGlow.opacity, 0.07);
    EXPECT_DOUBLE_EQ(g.secondGlow.opacity, 0.05);
    EXPECT_EQ(g.gridColor, Theme::withAlpha(Theme::lightColors().accent, 0.05));
    EXPECT_EQ(g.bottom, Theme::over(Theme::lightColors().accent, 0.04, Theme::lightColors().page));
}

TEST_F(Hud, BackgroundRepaintsOnlyWhenItsInputsOrSizeChange)
{
    const auto inputs = HudPainter::from(Theme::darkColors());
    const HudPainter painter(inputs);
    // A painter built from equal inputs needs no repaint. Each change below alters exactly one
    // input field, and each must force a repaint.
    EXPECT_FALSE(HudPainter(inputs).shouldRepaint(painter));
    const std::function<void(HudPainter::Inputs &)> changes[] = {
        [](auto &i) { i.accent = Qt::red; },
        [](auto &i) { i.secondary = Qt::red; },
        [](auto &i) { i.page = Qt::red; },
        [](auto &i) { i.dark = false; },
    };
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        auto changed = inputs;
        changes[k](changed);
        EXPECT_TRUE(HudPainter(changed).shouldRepaint(painter)) << k;
    }

    // Two grabs and a repaint at one size render only once, and setting equal inputs keeps that
    // render. A resize or new inputs each cost exactly one more.
    HudBackground background(new QWidget);
    background.resize(640, 360);
    background.grab();
    background.grab();
    background.repaint();
    EXPECT_EQ(background.renderCount(), 1);
    background.setInputs(inputs); // the same inputs: kept
    background.grab();
    EXPECT_EQ(background.renderCount(), 1);
    background.resize(700, 360);
    background.grab();
    EXPECT_EQ(background.renderCount(), 2);
    background.setInputs(HudPainter::from(Theme::lightColors()));
    background.grab();
    EXPECT_EQ(background.renderCount(), 3);
}

TEST_F(Hud, NeonGlowScalesWithIntensity)
{
    const QColor gold = QColor::fromRgba(Theme::kGold);
    // At intensity 0.5 the two layers get alpha about 0.14 and 0.06, blur 9 and 18, and spread -2
    // and -4, with the colour's hue kept. Intensity 0 must make every layer fully transparent.
    const auto half = neonGlow(gold, 0.5);
    EXPECT_NEAR(half[0].color.alphaF(), 0.14, 0.004);
    EXPECT_NEAR(half[1].color.alphaF(), 0.06, 0.004);
    EXPECT_DOUBLE_EQ(half[0].blur, 9);
    EXPECT_DOUBLE_EQ(half[1].blur, 18);
    EXPECT_DOUBLE_EQ(half[0].spread, -2);
    EXPECT_DOUBLE_EQ(half[1].spread, -4);
    EXPECT_EQ(half[0].color.rgb(), gold.rgb());
    for (const auto &shadow : neonGlow(gold, 0))
        EXPECT_EQ(shadow.color.alpha(), 0);
}

TEST_F(Hud, PanelDefaultsToTheAccentAndFollowsBrightness)
{
    const QColor gold = QColor::fromRgba(Theme::kGold);
    const auto &dark = Theme::darkColors();
    // With no tint given the panel takes the theme accent. A dark panel gets a 10% tinted fill
    // fading to 92% surface, a 0.38 border and the neon glow at 0.6.
    const PanelLook look = hudPanel(dark);
    EXPECT_EQ(look.tint, gold);
    EXPECT_EQ(look.fillStart, Theme::over(gold, 0.10, dark.surface));
    EXPECT_EQ(look.fillEnd, Theme::withAlpha(dark.surface, 0.92));
    EXPECT_EQ(look.border, Theme::withAlpha(gold, 0.38));
    EXPECT_DOUBLE_EQ(look.radius, 16);
    ASSERT_EQ(look.shadows.size(), 2u);
    EXPECT_EQ(look.shadows[0], neonGlow(gold, 0.6)[0]);

    const QColor violet = QColor::fromRgba(Theme::kViolet);
    const auto &light = Theme::lightColors();
    // A light panel trades the glow for one soft shadow and ends its fill on the plain surface;
    // the last argument sets the radius, 10 here.
    const PanelLook pale = hudPanel(light, violet, 0.9, 10);
    EXPECT_EQ(pale.fillStart, Theme::over(violet, 0.06, light.surface));
    EXPECT_EQ(pale.fillEnd, light.surface);
    EXPECT_EQ(pale.border, Theme::withAlpha(violet, 0.30));
    ASSERT_EQ(pale.shadows.size(), 1u); // one soft shadow instead of the neon glow
    EXPECT_EQ(pale.shadows[0], (Shadow{Theme::withAlpha(violet, 0.10), 14, 0}));
    EXPECT_DOUBLE_EQ(pale.radius, 10);
}

TEST_F(Hud, GlowTextStyle)
{
    // Glow text is heavy (800) with 0.3 spacing and a 12 px shadow at about 0.55 alpha. The size
    // argument becomes the font's pixel size.
    const TextStyle style = glowText(Qt::cyan, 30);
    EXPECT_EQ(style.weight, 800);
    EXPECT_DOUBLE_EQ(style.letterSpacing, 0.3);
    EXPECT_DOUBLE_EQ(style.shadow.blur, 12);
    EXPECT_NEAR(style.shadow.color.alphaF(), 0.55, 0.004);
    EXPECT_EQ(style.font().pixelSize(), 30);
}

// Alpha of a shadow painted alone, along a line through the middle of the box.
QImage shadowImage(QSize box, double radius, const Shadow &shadow, int margin)
{
    // The margin leaves room around the box for the shadow's reach. The image starts fully
    // transparent, so every pixel's alpha is the shadow's alone.
    QImage image(box + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const Shadow one[] = {shadow};
    // The box is offset by the margin, so its left edge is at x = margin and its top at y =
    // margin.
    paintShadows(p, QRectF(QPointF(margin, margin), QSizeF(box)), radius, one);
    return image;
}

TEST_F(Hud, GlowIsASoftHaloOnAllSides)
{
    // Large enough to be drawn from nine slices of a small blurred box.
    const Shadow glow{QColor(255, 200, 40, 200), 18, -2};
    // A 40 px margin exceeds the glow's reach, so the far outer pixels must stay empty.
    const int margin = 40;
    const QSize box(400, 240);
    const QImage image = shadowImage(box, 16, glow, margin);
    const int midY = margin + box.height() / 2;
    const int midX = margin + box.width() / 2;
    auto alphaAt = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };

    // Fades out gradually beyond the edge, instead of stopping hard.
    const int edge = margin; // left edge of the box
    // Walking outward from 4 px inside the left edge in 2 px steps (18 samples), alpha must never
    // rise and must drop more than eight times. A hard-edged shadow fails that count.
    int previous = 256;
    int steps = 0;
    for (int x = edge + 4; x >= edge - 30; x -= 2) {
        const int a = alphaAt(x, midY);
        EXPECT_LE(a, previous) << x;
        steps += a < previous ? 1 : 0;
        previous = a;
    }
    EXPECT_GT(steps, 8);
    EXPECT_GT(alphaAt(edge - 6, midY), 0);
    EXPECT_EQ(alphaAt(2, midY), 0); // gone well outside its reach
    EXPECT_GT(alphaAt(midX, midY), 150);

    // The same profile on every side (the slices are put back in the right places).
    for (int d = -20; d <= 10; d += 3) {
        const int left = alphaAt(margin - d, midY);
        EXPECT_NEAR(alphaAt(margin + box.width() - 1 + d, midY), left, 3) << d;
        EXPECT_NEAR(alphaAt(midX, margin - d), left, 3) << d;
        EXPECT_NEAR(alphaAt(midX, margin + box.height() - 1 + d), left, 3) << d;
    }
}

TEST_F(Hud, BlurredGlowsAreReusedAcrossFrames)
{
    const Shadow glow{QColor(10, 200, 40, 90), 21, -3};
    shadowImage(QSize(300, 200), 12, glow, 30);
    // glowRenders counts blur renders. Repeating the same glow, even on a box of another size,
    // adds none, while a new colour adds exactly one.
    const int made = glowRenders();
    shadowImage(QSize(300, 200), 12, glow, 30);
    shadowImage(QSize(520, 260), 12, glow, 30); // a different size shares the slices
    EXPECT_EQ(glowRenders(), made);
    shadowImage(QSize(520, 260), 12, Shadow{Qt::red, 21, -3}, 30);
    EXPECT_EQ(glowRenders(), made + 1);
}

TEST_F(Hud, DiagonalRunsToTwentyEightPercent)
{
    const DiagonalPainter diagonal(Theme::withAlpha(QColor::fromRgba(Theme::kGold), 0.55));
    // The line runs from the origin to 28% of each side: 0.28 × 100 = 28 and 0.28 × 50 = 14.
    EXPECT_EQ(diagonal.line(QSizeF(100, 50)), QLineF(0, 0, 28, 14));
    EXPECT_FALSE(DiagonalPainter(diagonal.color()).shouldRepaint(diagonal));
    EXPECT_TRUE(DiagonalPainter(Qt::red).shouldRepaint(diagonal));
}

TEST_F(Hud, BandWordsMatchExactly)
{
    const std::pair<const char *, QRgb> cases[] = {
        {"emerald", 0xFF2BF0A0},  {"green", 0xFF2BF0A0},  {"lime", 0xFFA3E635},
        {"amber", 0xFFFFB23F},    {"yellow", 0xFFFFB23F}, {"orange", 0xFFFF8A3D},
        {"rose", 0xFFFF4D6D},     {"red", 0xFFFF4D6D},    {"Green", Theme::kGold},
        {" green", Theme::kGold}, {"", Theme::kGold},     {"blue", Theme::kGold},
    };
    // Only exact lower-case words map to a band colour. A capital, a leading space, the empty word
    // or an unknown word all fall back to kGold.
    for (const auto &[word, rgba] : cases)
        EXPECT_EQ(Theme::bandColor(QString::fromUtf8(word)).rgba(), rgba) << word;
}

TEST_F(Hud, ThemeRolesForBothBrightnesses)
{
    const auto dark = Theme::buildHudTheme(Theme::Brightness::Dark);
    const auto light = Theme::buildHudTheme(Theme::Brightness::Light);
    EXPECT_EQ(dark.colors.accent.rgba(), 0xFFFBBF24u);
    // The light accent is the dark accent's three channels each scaled by 0.55.
    EXPECT_EQ(light.colors.accent,
              QColor::fromRgbF(0xFB / 255.f * 0.55f, 0xBF / 255.f * 0.55f, 0x24 / 255.f * 0.55f));
    EXPECT_EQ(light.colors.onAccent, QColor(Qt::white));
    EXPECT_EQ(light.colors.field.rgba(), 0xFFF6F8FDu);
    EXPECT_EQ(light.colors.chip.rgba(), 0xFFF1F4FBu);
    EXPECT_EQ(light.colors.snack.rgba(), 0xFF1A2236u);
    EXPECT_DOUBLE_EQ(dark.shapes.cardBorderAlpha, 0.30);
    EXPECT_DOUBLE_EQ(light.shapes.cardBorderAlpha, 0.22);
    // Each theme must map palette roles to its colour roles, and its style sheet must have every @
    // placeholder substituted and contain the accent's colour name.
    for (const auto *theme : {&dark, &light}) {
        const QPalette &p = theme->palette;
        EXPECT_EQ(p.color(QPalette::Window), theme->colors.page);
        EXPECT_EQ(p.color(QPalette::Text), theme->colors.onSurface);
        EXPECT_EQ(p.color(QPalette::Highlight), theme->colors.accent);
        EXPECT_EQ(p.color(QPalette::PlaceholderText), theme->colors.muted);
        // every placeholder of the sheet was filled in
        EXPECT_FALSE(theme->styleSheet.contains(u'@')) << theme->styleSheet.toStdString();
        EXPECT_TRUE(theme->styleSheet.contains(theme->colors.accent.name()));
    }
}

TEST_F(Hud, StandardControlsTakeTheThemeWithoutStylingOfTheirOwn)
{
    const auto &c = Theme::colors();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The text is spaces only, so the centre pixel shows the button's fill rather than glyphs.
    auto *filled = new QPushButton(QStringLiteral("   "));
    auto *edit = new QLineEdit;
    layout->addWidget(filled);
    layout->addWidget(edit);
    window.resize(300, 120);
    window.show();
    // Lets the shown window lay out and polish its children before they are grabbed.
    QApplication::processEvents();
    const QImage buttonPixels = filled->grab().toImage();
    EXPECT_EQ(QColor(buttonPixels.pixel(buttonPixels.width() / 2, buttonPixels.height() / 2)).rgb(),
              c.accent.rgb());
    const QImage editPixels = edit->grab().toImage();
    EXPECT_EQ(QColor(editPixels.pixel(editPixels.width() / 2, editPixels.height() / 2)).rgb(),
              c.field.rgb());
}

} // namespace

namespace {

// Records what the host repaints.
class PaintLog : public QObject
{
public:
    QRegion painted;
    // Collects the union of every paint region the host receives; returning false still lets the
    // host paint normally.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

// A panel that shrinks or moves takes its glow with it: the host repaints the glow's old
// place, not only the panel's old box, so no ghost shadow stays under a form.
TEST_F(Hud, AShrinkingOrMovingPanelLeavesNoGhostGlow)
{
    // The same check runs once with a shrink and once with a move.
    for (const bool move : {false, true}) {
        QWidget window;
        window.resize(500, 500);
        auto *host = new GlowHost(&window);
        host->setGeometry(window.rect());
        auto *panel = new HudPanel(host);
        // The panel's old bottom edge is y = 300, so (200, 306) lies 6 px below the old box,
        // inside the area only its glow covered.
        panel->setGeometry(100, 100, 200, 200);
        window.show();
        QApplication::processEvents();
        PaintLog log;
        // Installed only after the first paint has been processed, so the log holds just the
        // repaints caused by the change.
        host->installEventFilter(&log);
        if (move)
            panel->move(100, 40);
        else
            panel->resize(200, 100);
        QApplication::processEvents();
        // Just below the old bottom edge: only the old glow was there.
        EXPECT_TRUE(log.painted.contains(QPoint(200, 306))) << (move ? "move" : "shrink");
        // log is declared after window and is destroyed before it, so it is detached from the host
        // first.
        host->removeEventFilter(&log);
    }
}
