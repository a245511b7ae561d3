#include "amountbox.h"

#include "dialogbehaviour.h"
#include "pasterule.h"
#include "prompter.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>
#include <algorithm>

namespace {

constexpr qsizetype kMostCharacters = 20;

// Whether a text may stand in the box while it is edited: the characters an amount is typed with,
// and the idle form's parentheses and trailing blank, so that an edit of the idle form is checked
// too.
bool mayHold(QStringView text)
{
    if (text.startsWith(u'('))
        text = text.mid(1);
    if (text.endsWith(u' '))
        text.chop(1);
    if (text.endsWith(u')'))
        text.chop(1);
    const QString keys = ARCurrency::typedCharacters();
    return text.size() <= kMostCharacters && std::all_of(text.begin(), text.end(), [&keys](QChar c) { return keys.contains(c); });
}

} // namespace

// Every change of the text passes here, whichever way it came (keys, paste, drop, undo).
class AmountBox::EditCheck : public QValidator
{
public:
    explicit EditCheck(AmountBox* box) : QValidator(box), m_box(box) {}
    State validate(QString& input, int&) const override { return m_box->takeEdit(input) ? Acceptable : Invalid; }

private:
    AmountBox* m_box;
};

AmountBox::AmountBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new EditCheck(this));
    PasteRule::install(this, mayHold, [](const QString& pasted) {
        Prompter::show(Prompter::applicationTitle(), ARCurrency::refusedEntryMessage(pasted));
    });
    DialogBehaviour::enterMovesOn(this);
    LeaveCheck::install(
        this, [this] { return commit(); },
        [this] { Prompter::show(Prompter::applicationTitle(), ARCurrency::refusedEntryMessage(text())); });
    setAmount(ARCurrency());
}

void AmountBox::setAmount(const ARCurrency& amount)
{
    m_amount = amount;
    showText(m_amount.toLocaleString(!hasFocus()));
}

bool AmountBox::commit()
{
    const auto typed = ARCurrency::fromTypedText(text());
    if (!typed)
        return false;
    m_amount = *typed;
    showText(m_amount.toLocaleString(true));
    Q_EMIT amountAccepted();
    return true;
}

void AmountBox::showText(const QString& text)
{
    const QScopedValueRollback showing(m_showing, true);
    setText(text);
}

bool AmountBox::takeEdit(const QString& text) const
{
    return m_showing || mayHold(text);
}

void AmountBox::keyPressEvent(QKeyEvent* event)
{
    // A key held with Control is a shortcut of the box (paste, undo), whatever character it gives.
    const Qt::KeyboardModifiers held = event->modifiers();
    const bool shortcut = held & (Qt::ControlModifier | Qt::MetaModifier) && !(held & Qt::AltModifier);
    const QString t = event->text();
    if (!shortcut && !t.isEmpty() && t[0].unicode() >= 32 && !ARCurrency::typedCharacters().contains(t[0]))
        return; // not an amount character
    QLineEdit::keyPressEvent(event);
}

void AmountBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // While it is edited the amount reads as a plain number, a negative one with a minus sign; a
    // refused text the focus comes back to stays as typed.
    if (text() == m_amount.toLocaleString(true))
        showText(m_amount.toLocaleString(false));
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
