#pragma once

#include "platform/json_view.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

// The South Indian chart: a 4 × 4 square whose twelve border cells are the signs, always in
// the same places (sign 0 second from the left in the top row, then clockwise), with the
// planets written into their signs and a title in the 2 × 2 centre. Painted as vectors, so it
// stays crisp at any size.
class SouthChart : public QWidget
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
    };

    // {"0": ["Su", "Me"], ...}: keys that are not whole numbers and values that are not lists
    // are skipped; items that are not text take their text form.
    static BySign parse(const JsonView &map);
    // [{"planet" (or "name"), "sign_i", "retro"}, ...]: names become two-letter labels, "(R)"
    // follows only a JSON true "retro"; a row without a numeric "sign_i" is skipped.
    static BySign fromRows(const JsonView &rows);
    // The two-letter label of a planet's full name.
    static QString abbreviation(const QString &name);
    // The fixed cell of a sign; none outside 0…11.
    static std::optional<Cell> cellOf(int sign);
    // A JSON number cut toward zero to a sign index; none when absent or out of range.
    static std::optional<int> signIndex(const JsonView &value);

    // Font sizes for a cell of this many pixels.
    static double signFontSize(double cell);
    static double labelFontSize(double cell);

    SouthChart(BySign bySign, QStringList signs, std::optional<int> lagna, QSet<int> highlight,
               QString title, QString subtitle, QWidget *parent = nullptr);

    const BySign &bySign() const { return _bySign; }
    std::optional<int> lagna() const { return _lagna; }
    const QSet<int> &highlight() const { return _highlight; }
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }

    // The geometry of the current size, as painted.
    QRectF square() const;
    double cellSize() const;
    // Where a sign's name is written in its cell, whole, in a font that fits; empty when the
    // sign has no name.
    QRectF signLabelRect(int sign) const;
    QFont signLabelFont(int sign) const;
    QRectF cellRect(int sign) const;
    QRectF centreRect() const;
    std::vector<Label> labels() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {360, 360}; }
    QSize minimumSizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static std::optional<int> signIndexOf(const JsonView &value); // any range
    void paintCell(QPainter &painter, int sign) const;
    void paintCentre(QPainter &painter) const;

    BySign _bySign;
    QStringList _signs;
    std::optional<int> _lagna;
    QSet<int> _highlight;
    QString _title;
    QString _subtitle;
};
