#pragma once

#include "screens/consult_chat.h"

#include <optional>

class QLabel;

// The seeker's side of one paid consultation: the astrologer's name and the running bill,
// a banner when the wallet runs low, a note while the astrologer is away, and once ended
// the bill and a request for a rating. Leaving a running consultation asks first.
class ChatScreen : public ConsultChat
{
    Q_OBJECT
public:
    ChatScreen(AppContext &context, qint64 consultId, QWidget *parent = nullptr);

    // The remaining minutes of the low-balance banner, or none when it is not shown.
    std::optional<int> bannerMinutes() const;
    // True while the answer says the astrologer is not there (billing paused).
    bool astrologerAway() const { return _away; }

    QCoro::Task<> rate();

protected:
    QCoro::Task<Json> fetch(qint64 after) override;
    QCoro::Task<Json> post(QString text, qint64 after) override;
    QCoro::Task<Json> finish() override;
    bool isMine(const JsonView &message) const override;
    QString titleText() const override;
    QString billText() const override;
    QString emptyHint() const override;
    QString chargedText() const override;
    void taken(const JsonView &answer) override;
    void refreshNotes() override;
    QWidget *summary() override;
    std::string summaryKey() const override;
    bool asksBeforeLeaving() const override { return true; }

private:
    bool _away = false;
    QLabel *_banner;
    QLabel *_awayNote;
};
