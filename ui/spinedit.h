// SPDX-License-Identifier: MIT
// TSpinEdit: the iterations field, a one-line text field with two stacked
// arrow buttons inside its right end.
//
// The text is free: while the user edits it, it may hold any integer or no
// integer at all, and Value() reads it without clamping. Only stepping (an
// arrow or the Up/Down key) and leaving the field for another control of the
// same window bring it back into MinValue ... MaxValue.
#pragma once

#include <QChar>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;

namespace lumask {

class TSpinArrows;

class TSpinEdit : public QWidget {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    ~TSpinEdit() override;

    // How the text reads as a number: optional leading blanks, an optional sign, then
    // decimal digits, or hex digits after "$", "x" or "X", and nothing after;
    // the result must fit 32 bits. Anything else reads as minValue. Pure.
    static int32_t ReadNumber(const QString& text, int32_t minValue);

    // Program-wide decimal separator: the one non-digit, non-sign character
    // that typing accepts. Starts as the system locale's; the window sets ".".
    static void SetDecimalSeparator(QChar separator);
    static QChar DecimalSeparator();

    // Replaces the system beep for refused characters (tests count beeps);
    // an empty function restores QApplication::beep().
    static void SetBeepHandler(std::function<void()> handler);

    QString Text() const;
    // Program-set text is not filtered, but like all text it is cut to
    // MaxLength.
    void SetText(const QString& text);

    // The number read from the text, unclamped (ReadNumber with MinValue).
    int32_t Value() const;

    int32_t MinValue() const { return m_minValue; }
    int32_t MaxValue() const { return m_maxValue; }
    int32_t Increment() const { return m_increment; }
    void SetMinValue(int32_t value) { m_minValue = value; }
    void SetMaxValue(int32_t value) { m_maxValue = value; }
    void SetIncrement(int32_t value) { m_increment = value; }
    void SetMaxLength(int length);

    // One step, as an arrow click or the Up/Down key makes it: the text
    // becomes the clamped value of the number read plus or minus Increment.
    void StepUp();
    void StepDown();

    // A number given from outside the keyboard (an assistive tool): the text
    // becomes its clamped value, as typing it and leaving the field would
    // make it, and ValueSet() tells the window.
    void SetValue(int64_t value);

    // Auto-repeat of a held arrow. A press arms it with RepeatDelayMs, the
    // first tick switches to RepeatIntervalMs, the release disarms it. Tests
    // call AutoRepeatTick() themselves instead of waiting for the timer.
    static constexpr int RepeatDelayMs = 400;
    static constexpr int RepeatIntervalMs = 100;
    void AutoRepeatTick();
    // The repeat timer's current interval in ms, or -1 when no arrow is held.
    int AutoRepeatInterval() const;

    // Where the arrows sit, in this widget's coordinates.
    QRect UpArrowRect() const;
    QRect DownArrowRect() const;

    QSize sizeHint() const override;

    // The text part, for the field's accessible text.
    QLineEdit* TextPart() const { return m_edit; }

signals:
    void ValueSet();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TextChanged(const QString& text);
    void CaretMoved(int from, int to);
    void SelectionChanged();
    void LayOut();
    bool FilterKey(const QKeyEvent* event);
    void ClampOnLeave();
    void StepBy(int64_t delta);
    int32_t Clamp(int64_t value) const;

    QLineEdit* m_edit = nullptr;
    TSpinArrows* m_arrows = nullptr;
    int32_t m_minValue = 1;
    int32_t m_maxValue = 10;
    int32_t m_increment = 1;
    // The text as an assistive tool was last told it.
    QString m_toldText;
    bool m_focusArriving = false;
};

}  // namespace lumask
