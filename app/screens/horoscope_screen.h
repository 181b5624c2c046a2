#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppContext;
class CardsPage;
class ReadingView;
class SegmentedButton;

// The Horoscope tab: the Moon-sign forecast of all twelve signs for today, this week, this
// month or this year, with the first saved person's Moon sign first and marked.
class HoroscopeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HoroscopeScreen(AppContext &context, QWidget *parent = nullptr);

    // "daily", "weekly", "monthly" or "yearly".
    QString period() const { return _period; }
    void setPeriod(const QString &period);
    std::optional<int> moonSignIndex() const { return _moonSignIndex; }
    ReadingView *readingView() const { return _view; }
    SegmentedButton *periodControl() const { return _periods; }

    // The reading body: the "Moon today in" line (daily only), the cards with `mySign` first.
    static QWidget *buildForecast(const JsonView &answer, const QString &period,
                                  std::optional<int> mySign);
    // Looks up the person's Moon sign once; a failure marks nothing.
    QCoro::Task<> findMySign(Person person);

protected:
    // A tab builds (and asks the server) the first time it is shown, not when the shell
    // creates it.
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    AppContext &_context;
    bool _built = false;
    QString _period = QStringLiteral("daily");
    std::optional<int> _moonSignIndex;
    std::optional<QString> _lookedUpKey;
    CardsPage *_page;
    SegmentedButton *_periods;
    ReadingView *_view = nullptr;
};
