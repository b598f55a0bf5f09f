// SPDX-License-Identifier: MIT
#include "spinedit.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <utility>

namespace lumask {

namespace {

// The sunken border around the whole field, and the arrows' block inside it.
constexpr int FrameWidth = 2;
constexpr int ArrowsWidth = 15;
constexpr int ArrowsHeight = 17;
constexpr int UpArrowHeight = ArrowsHeight / 2;

QChar& SeparatorStorage() {
    static QChar separator = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.isEmpty() ? QChar(u'.') : point.front();
    }();
    return separator;
}

std::function<void()>& BeepStorage() {
    static std::function<void()> handler;
    return handler;
}

void Beep() {
    if (BeepStorage())
        BeepStorage()();
    else
        QApplication::beep();
}

int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// Enter (carriage return) is the one control character the field refuses.
bool IsAcceptedChar(QChar c) {
    if (IsControl(c)) return c != u'\r';
    return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') ||
           c == TSpinEdit::DecimalSeparator();
}

}  // namespace

// The two arrows, one child widget so that they keep the ordinary arrow
// cursor and receive the pointer grab of a press on them.
class TSpinArrows : public QWidget {
public:
    explicit TSpinArrows(TSpinEdit* owner) : QWidget(owner), m_owner(owner) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }

    static QRect UpRect() { return {0, 0, ArrowsWidth, UpArrowHeight}; }
    static QRect DownRect() {
        return {0, UpArrowHeight, ArrowsWidth, ArrowsHeight - UpArrowHeight};
    }

    void Tick() {
        if (m_pressed == 0) return;
        m_timer.setInterval(TSpinEdit::RepeatIntervalMs);
        if (m_over) Step();
    }

    int Interval() const { return m_timer.isActive() ? m_timer.interval() : -1; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || m_pressed != 0) return;
        m_pressed = ArrowAt(event->position().toPoint());
        if (m_pressed == 0) return;
        m_over = true;
        if (!m_owner->hasFocus()) m_owner->setFocus(Qt::MouseFocusReason);
        m_timer.start(TSpinEdit::RepeatDelayMs);
        update();
    }

    // The second press of a double click arrives as a double click: it is
    // one more press, so a double click steps twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (m_pressed == 0) return;
        const bool over = ArrowAt(event->position().toPoint()) == m_pressed;
        if (over != m_over) {
            m_over = over;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || m_pressed == 0) return;
        m_over = ArrowAt(event->position().toPoint()) == m_pressed;
        if (m_over) Step();
        Cancel();
    }

    // A hold can end without a release reaching the arrows: an error box or
    // another window taking over, or the field being hidden or disabled.
    // Without this the timer would go on stepping.
    bool event(QEvent* event) override {
        const bool lost = event->type() == QEvent::WindowDeactivate ||
                          (event->type() == QEvent::EnabledChange && !isEnabled());
        if (lost) Cancel();
        return QWidget::event(event);
    }

    void hideEvent(QHideEvent*) override { Cancel(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintArrow(painter, UpRect(), 1, QStyle::PE_IndicatorArrowUp);
        PaintArrow(painter, DownRect(), -1, QStyle::PE_IndicatorArrowDown);
    }

private:
    // 1 for the up arrow, -1 for the down arrow, 0 for neither.
    static int ArrowAt(QPoint pos) {
        if (UpRect().contains(pos)) return 1;
        if (DownRect().contains(pos)) return -1;
        return 0;
    }

    void Cancel() {
        m_pressed = 0;
        m_over = false;
        m_timer.stop();
        update();
    }

    void Step() {
        if (m_pressed > 0)
            m_owner->StepUp();
        else
            m_owner->StepDown();
    }

    void PaintArrow(QPainter& painter, const QRect& rect, int arrow,
                    QStyle::PrimitiveElement indicator) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect;
        option.state |= (m_pressed == arrow && m_over) ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        option.rect = rect.adjusted(3, 1, -3, -1);
        style()->drawPrimitive(indicator, &option, &painter, this);
    }

    TSpinEdit* m_owner;
    QTimer m_timer;
    int m_pressed = 0;
    bool m_over = false;
};

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_arrows(new TSpinArrows(this)) {
    m_edit->setFrame(false);
    m_edit->setMaxLength(2);
    m_edit->setText(QStringLiteral("3"));
    m_toldText = m_edit->text();
    // Typed text reaches the field only through key events, where it is
    // tested, and dropped text, which nothing would test, is refused.
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_edit->setAcceptDrops(false);
    // The field itself holds the keyboard focus and hands its focus and key
    // events on to the text part, which shows the caret: so the focus lands
    // on the field as a whole, the one an assistive tool reads as "itera".
    m_edit->setFocusProxy(this);
    connect(m_edit, &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, &TSpinEdit::CaretMoved);
    connect(m_edit, &QLineEdit::selectionChanged, this, &TSpinEdit::SelectionChanged);

    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // The field is a control of its own: the pointer over it, buttons held
    // or not, never reaches the window beneath.
    setAttribute(Qt::WA_NoMousePropagation);
    resize(sizeHint());
    // A hidden widget gets its resize event only when shown; the arrows'
    // place must be right before that.
    LayOut();
}

TSpinEdit::~TSpinEdit() = default;

int32_t TSpinEdit::ReadNumber(const QString& text, int32_t minValue) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i] == u' ') ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i == size) return minValue;
    // Stop accumulating once past the largest magnitude (that of INT32_MIN),
    // so that any number of digits cannot overflow the 64-bit sum.
    constexpr int64_t Limit = -int64_t{INT32_MIN};
    int64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return minValue;
        magnitude = magnitude * base + digit;
        if (magnitude > Limit) return minValue;
    }
    if (!negative && magnitude == Limit) return minValue;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

void TSpinEdit::SetDecimalSeparator(QChar separator) { SeparatorStorage() = separator; }

QChar TSpinEdit::DecimalSeparator() { return SeparatorStorage(); }

void TSpinEdit::SetBeepHandler(std::function<void()> handler) {
    BeepStorage() = std::move(handler);
}

QString TSpinEdit::Text() const { return m_edit->text(); }

void TSpinEdit::SetText(const QString& text) { m_edit->setText(text); }

int32_t TSpinEdit::Value() const { return ReadNumber(Text(), m_minValue); }

void TSpinEdit::SetMaxLength(int length) { m_edit->setMaxLength(length); }

void TSpinEdit::StepUp() { StepBy(m_increment); }

void TSpinEdit::StepDown() { StepBy(-int64_t{m_increment}); }

void TSpinEdit::SetValue(int64_t value) {
    SetText(QString::number(Clamp(value)));
    emit ValueSet();
}

void TSpinEdit::AutoRepeatTick() { m_arrows->Tick(); }

int TSpinEdit::AutoRepeatInterval() const { return m_arrows->Interval(); }

QRect TSpinEdit::UpArrowRect() const { return TSpinArrows::UpRect().translated(m_arrows->pos()); }

QRect TSpinEdit::DownArrowRect() const {
    return TSpinArrows::DownRect().translated(m_arrows->pos());
}

QSize TSpinEdit::sizeHint() const { return {56, 22}; }

// The text part's event() directly: sent, an event it leaves unaccepted would
// go up to the field again.
bool TSpinEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        m_edit->event(event);
        if (event->isAccepted()) return true;
    }
    return QWidget::event(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (!FilterKey(event)) m_edit->event(event);
}

void TSpinEdit::keyReleaseEvent(QKeyEvent* event) { m_edit->event(event); }

// Arriving by Tab selects the text; the focus event that follows reads the
// field with its text, so the selection is not told on its own before it.
void TSpinEdit::focusInEvent(QFocusEvent* event) {
    m_focusArriving = true;
    m_edit->event(event);
    m_focusArriving = false;
    QWidget::focusInEvent(event);
}

// Deactivating the window (another application or window comes to the front)
// and opening the field's own context menu are not leaving the field: only a
// move to another control is.
void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ClampOnLeave();
    m_edit->event(event);
    QWidget::focusOutEvent(event);
}

void TSpinEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = FrameWidth;
    option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void TSpinEdit::resizeEvent(QResizeEvent*) { LayOut(); }

void TSpinEdit::LayOut() {
    const QRect inner = rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
    m_arrows->setGeometry(inner.right() + 1 - ArrowsWidth, inner.top(), ArrowsWidth, ArrowsHeight);
    m_edit->setGeometry(inner.adjusted(0, 0, -ArrowsWidth, 0));
}

// Returns true when the key is consumed here and must not reach the line edit.
bool TSpinEdit::FilterKey(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        StepUp();
        return true;
    }
    if (event->key() == Qt::Key_Down) {
        StepDown();
        return true;
    }
    // With Ctrl (and not AltGr, which is Ctrl+Alt on some systems) a letter
    // key types a control character, as in copy, cut and paste: accepted.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
    const QString text = event->text();
    for (QChar c : text) {
        if (!IsAcceptedChar(c)) {
            Beep();
            return true;
        }
    }
    return false;
}

// The text part's changes reach an assistive tool as the field's, which it
// reads as a whole ("itera", a spin button holding this text): the text
// part's own events come from an object outside the tree.
void TSpinEdit::TextChanged(const QString& text) {
    const QString told = std::exchange(m_toldText, text);
    if (!QAccessible::isActive()) return;
    // Only what changed: the runs before and after it are kept.
    qsizetype head = 0;
    while (head < told.size() && head < text.size() && told[head] == text[head]) ++head;
    qsizetype tail = 0;
    while (tail < told.size() - head && tail < text.size() - head &&
           told[told.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const QString removed = told.mid(head, told.size() - head - tail);
    const QString inserted = text.mid(head, text.size() - head - tail);
    const int at = int(head);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, at, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, at, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
    if (ReadNumber(told, m_minValue) != Value()) {
        QAccessibleValueChangeEvent event(this, Value());
        QAccessible::updateAccessibility(&event);
    }
}

// A selection's event carries the caret too.
void TSpinEdit::CaretMoved(int, int to) {
    if (!QAccessible::isActive() || m_focusArriving || m_edit->hasSelectedText()) return;
    QAccessibleTextCursorEvent event(this, to);
    QAccessible::updateAccessibility(&event);
}

void TSpinEdit::SelectionChanged() {
    if (!QAccessible::isActive() || m_focusArriving) return;
    const int start = m_edit->selectionStart();
    QAccessibleTextSelectionEvent event(this, start, start < 0 ? -1 : start + m_edit->selectionLength());
    event.setCursorPosition(m_edit->cursorPosition());
    QAccessible::updateAccessibility(&event);
}

void TSpinEdit::ClampOnLeave() {
    const int32_t n = Value();
    const int32_t clamped = Clamp(n);
    if (clamped != n) SetText(QString::number(clamped));
}

void TSpinEdit::StepBy(int64_t delta) { SetText(QString::number(Clamp(int64_t{Value()} + delta))); }

// 64-bit input, so that n + Increment never overflows; with MaxValue below
// MinValue, MinValue wins.
int32_t TSpinEdit::Clamp(int64_t value) const {
    if (value > m_maxValue) value = m_maxValue;
    if (value < m_minValue) value = m_minValue;
    return static_cast<int32_t>(value);
}

}  // namespace lumask
