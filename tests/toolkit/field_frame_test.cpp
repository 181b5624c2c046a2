#include "support/widgets.h"
#include "theme.h"
#include "toolkit/field_frame.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

// Where an empty line edit draws its example value, in the frame's coordinates.
QRectF placeholderRect(const FieldFrame &frame, const QLineEdit &edit)
{
    // The cursor of the empty text sits where the example value starts.
    const QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int width = edit.fontMetrics().horizontalAdvance(edit.placeholderText());
    return QRectF(QRect(edit.mapTo(&frame, cursor.topLeft()), QSize(width, cursor.height())));
}

struct LabelCase
{
    const char *name;
    const char *text;
    const char *placeholder;
    bool floating;
};

class FieldLabel : public testing::TestWithParam<LabelCase>
{
protected:
    FieldLabel() { Theme::ensureHudTheme(); }
};

} // namespace

// The label floats onto the outline whenever something else is shown inside the field; only
// an empty field without an example value shows the label in its place.
TEST_P(FieldLabel, NeverCoversWhatTheFieldShows)
{
    const LabelCase &c = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(QString::fromUtf8(c.text));
    edit->setPlaceholderText(QString::fromUtf8(c.placeholder));
    auto *frame = new FieldFrame(QStringLiteral("Latitude (north +, south −)"), edit);
    layout->addWidget(frame);
    layout->addWidget(new QLineEdit); // takes the focus, so the field is at rest
    window.resize(440, 160);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && !edit->hasFocus(); }));

    EXPECT_EQ(frame->isFloating(), c.floating);
    const QRectF label = frame->labelRect();
    EXPECT_GT(label.width(), 0);
    if (!edit->placeholderText().isEmpty() && edit->text().isEmpty()) {
        EXPECT_FALSE(label.intersects(placeholderRect(*frame, *edit)))
            << "label " << label.x() << "," << label.y() << " " << label.width() << "x"
            << label.height();
    }
    if (!c.floating) { // the label stands in for the text: inside the field's own box
        EXPECT_TRUE(QRectF(edit->geometry()).intersects(label));
    }
}

INSTANTIATE_TEST_SUITE_P(States, FieldLabel,
                         testing::Values(LabelCase{"ExampleValue", "", "28.61", true},
                                         LabelCase{"Typed", "28.61", "", true},
                                         LabelCase{"TypedOverExample", "12.5", "28.61", true},
                                         LabelCase{"EmptyWithoutExample", "", "", false}),
                         [](const testing::TestParamInfo<LabelCase> &info) {
                             return std::string(info.param.name);
                         });
