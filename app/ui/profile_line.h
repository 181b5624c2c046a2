#pragma once

#include "platform/json_view.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

// The line under a reading that names the profile it was computed with ("Lahiri · mean node ·
// Sun's centre at the horizon"); a tap opens, in place, why other almanacs may differ.
class ProfileLine : public QWidget
{
    Q_OBJECT
public:
    // The answer's "profile" object.
    explicit ProfileLine(const JsonView &profile, QWidget *parent = nullptr);
    QString text() const;
    bool isExplained() const;
    QAbstractButton *button() const { return _button; }

private:
    QAbstractButton *_button;
    QLabel *_why;
};

// The profile's line in the app's language, from the answer's keys.
QString profileText(const JsonView &profile);
