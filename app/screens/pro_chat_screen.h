#pragma once

#include "screens/consult_chat.h"
#include "store/person.h"

// The seeker a consultation shared, as the astrologer saves them: the shared coordinates or
// city (else the Panchang city), 12:00 without a time, the customer's name without a name.
Person seekerPerson(const JsonView &seeker, const QString &customer, const Place &fallback);
// The id of the saved person with the seeker's name, birth date, time and place; adds one
// when there is none.
QCoro::Task<QString> savedSeeker(People &people, Person seeker);

// The astrologer's side of one consultation: the seeker's shared birth details with their
// chart a tap away, what the astrologer earns, and once ended the seeker's rating and review.
class ProChatScreen : public ConsultChat
{
    Q_OBJECT
public:
    ProChatScreen(AppContext &context, qint64 consultId, QWidget *parent = nullptr);

    // Saves the seeker as a person once and opens their chart.
    QCoro::Task<> openKundli();

protected:
    QCoro::Task<Json> fetch(qint64 after) override;
    QCoro::Task<Json> post(QString text, qint64 after) override;
    QCoro::Task<Json> finish() override;
    bool isMine(const JsonView &message) const override;
    QString titleText() const override;
    QString billText() const override;
    QString emptyHint() const override;
    QString chargedText() const override;
    void refreshNotes() override;
    QWidget *summary() override;
    std::string summaryKey() const override;

private:
    QWidget *seekerRow();

    QVBoxLayout *_seekerSlot;
    std::string _seekerKey = "none";
};
