#pragma once

#include "platform/json_view.h"

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

// How a chart is drawn. South: a 4 × 4 square whose twelve border cells are the signs, always
// in the same places (sign 0 second from the left in the top row, then clockwise), the title in
// the 2 × 2 centre. North: the diamond, whose twelve houses stay put (the first at the top
// centre, then counter-clockwise) while the signs turn with the first house, each house
// numbered with its sign; the title goes below. East: a 3 × 3 grid with the signs fixed, Aries
// in the top centre and then counter-clockwise, the corner cells cut in two triangles; the
// title in the centre cell.
enum class ChartStyle { South, North, East };
// "south", "north" or "east"; any other name is South.
ChartStyle chartStyleNamed(const QString &name);
QString chartStyleName(ChartStyle style);

// A rashi chart with the planets written into their signs and the first house marked, in any
// of the three styles. Painted as vectors, so it stays crisp at any size.
class Chart : public QWidget
{
    Q_OBJECT
public:
    // Sign index (0 = Mesha) → labels in order.
    using BySign = std::map<int, QStringList>;
    struct Cell
    {
        int row = 0;
        int column = 0;
        bool operator==(const Cell &) const = default;
    };
    // One planet label as painted.
    struct Label
    {
        int sign = 0;
        QString text; // translated
        QColor color;
        QRectF box;
        QFont font; // smaller where a small cell would not hold the labels otherwise
    };

    // {"0": ["Su", "Me"], ...}: keys that are not whole numbers and values that are not lists
    // are skipped; items that are not text take their text form.
    static BySign parse(const JsonView &map);
    // [{"planet" (or "name"), "sign_i", "retro"}, ...]: names become two-letter labels, "(R)"
    // follows only a JSON true "retro"; a row without a numeric "sign_i" is skipped.
    static BySign fromRows(const JsonView &rows);
    // The two-letter label of a planet's full name.
    static QString abbreviation(const QString &name);
    // The fixed cell of a sign in the South style; none outside 0…11.
    static std::optional<Cell> cellOf(int sign);
    // A JSON number cut toward zero to a sign index; none when absent or out of range.
    static std::optional<int> signIndex(const JsonView &value);

    // Font sizes for a cell of this many pixels.
    static double signFontSize(double cell);
    static double labelFontSize(double cell);

    Chart(BySign bySign, QStringList signs, std::optional<int> lagna, QSet<int> highlight,
          QString title, QString subtitle, QWidget *parent = nullptr);

    const BySign &bySign() const { return _bySign; }
    std::optional<int> lagna() const { return _lagna; }
    const QSet<int> &highlight() const { return _highlight; }
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }

    ChartStyle style() const { return _style; }
    void setStyle(ChartStyle style);
    // From the Moon (Chandra lagna): the Moon's sign is the first house. Without a Moon among
    // the labels the ascendant stays first.
    bool fromMoon() const { return _fromMoon; }
    void setFromMoon(bool fromMoon);
    // The sign of the label "Mo", if any.
    std::optional<int> moonSign() const;
    // The sign drawn as the first house: the ascendant's, or the Moon's from the Moon.
    std::optional<int> firstHouse() const;
    // 1 … 12 counted from the first house; none without a first house or outside 0…11.
    std::optional<int> houseOf(int sign) const;
    // The sign in a house (1 … 12), counted from the first house (Aries without one).
    int signInHouse(int house) const;

    // The geometry of the current size, as painted.
    QRectF square() const;
    // A quarter of the square: the unit the fonts follow in every style.
    double cellSize() const;
    // Where a sign's name (its number, North) is written in its cell, whole, in a font that
    // fits; empty when the sign has no name.
    QRectF signLabelRect(int sign) const;
    QFont signLabelFont(int sign) const;
    QString signLabelText(int sign) const;
    // The box a sign's planet labels are laid out in: the whole cell (South), the largest
    // upright box in the cell's shape (North, East).
    QRectF cellRect(int sign) const;
    // The 2 × 2 centre (South), the centre cell (East); empty (North).
    QRectF centreRect() const;
    std::vector<Label> labels() const;

    // The outline of a sign's cell (the house that sign falls in, North).
    QPolygonF cellShape(int sign) const;
    // Where the title and subtitle go: the free centre, or the band below the North diamond.
    QRectF titleRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {360, 360}; }
    QSize minimumSizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static std::optional<int> signIndexOf(const JsonView &value); // any range
    void paintCell(QPainter &painter, int sign) const;
    void paintShape(QPainter &painter, int sign) const;
    void paintCentre(QPainter &painter) const;
    double titleBand() const;

    BySign _bySign;
    QStringList _signs;
    std::optional<int> _lagna;
    QSet<int> _highlight;
    QString _title;
    QString _subtitle;
    ChartStyle _style = ChartStyle::South;
    bool _fromMoon = false;
};

class SegmentedButton;

// A chart under a switch between the ascendant (Lagna) and the Moon (Chandra lagna) as the
// first house.
class ChartWithMoon : public QWidget
{
    Q_OBJECT
public:
    explicit ChartWithMoon(Chart *chart, QWidget *parent = nullptr);
    Chart *chart() const { return _chart; }
    SegmentedButton *firstHouseSwitch() const { return _switch; }

private:
    Chart *_chart;
    SegmentedButton *_switch;
};
