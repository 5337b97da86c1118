// The eight control classes on their toolkit widgets: each declares its properties, mirrors them
// into the widget, and turns the user's actions into its events.
#include "framework/controls.h"
#include "framework/eventloop.h"
#include "framework/graphics.h"
#include "framework/window.h"
#include "qtbridge.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimerEvent>

#include <cmath>

namespace framework {

namespace {

// Maps an alignment code to Qt's horizontal flag. The two property families number their choices
// differently, so textAlignCodes picks the scheme. Any code that is neither centre nor right falls
// to left, including out-of-range values. Example: the code 2 gives centre under Alignment but
// right under TextAlign.
Qt::Alignment horizontalAlignment(int32_t code, bool textAlignCodes) {
    // TextAlign: 0 left, 1 center, 2 right. Alignment: 0 default, 1 left, 2 center, 3 right.
    const int32_t centre = textAlignCodes ? 1 : 2;
    const int32_t right = textAlignCodes ? 2 : 3;
    if (code == centre)
        return Qt::AlignHCenter;
    if (code == right)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// The palette is set as a whole, so it is copied, one role is changed and the copy is set back;
// every other role keeps its current colour.
void applyColor(QWidget *w, QPalette::ColorRole role, Color color) {
    QPalette p = w->palette();
    p.setColor(role, toQColor(color));
    w->setPalette(p);
}

// Text and background colours are applied together from their stored values, so a change to either
// property re-applies both.
void applyTextColors(RectControl &control) {
    applyColor(control.widget(), QPalette::Text, control.colorProperty("TextColor"));
    applyColor(control.widget(), QPalette::Base, control.colorProperty("BackColor"));
}

// The canvas widget: paints through the control's Paint event.
class CanvasWidget : public QWidget {
public:
    CanvasWidget(QWidget *parent) : QWidget(parent) {}
    // The owning Canvas, set by Canvas's constructor once the widget exists; while it is null,
    // paintEvent draws nothing.
    Canvas *control = nullptr;

protected:
    void paintEvent(QPaintEvent *) override {
        if (!control)
            return;
        QPainter painter(this);
        // Graphics gets the widget's current size, so each paint draws at the size shown now. An
        // exception from a Paint handler is caught by invokeGuarded and reported as unhandled, so
        // it never leaves the toolkit's paint call.
        Graphics g(painter, width(), height());
        invokeGuarded([&] { control->raisePaint(g); });
    }
};

// A spinning busy indicator that turns only while it is shown.
class WheelWidget : public QWidget {
public:
    WheelWidget(QWidget *parent) : QWidget(parent) {}

protected:
    // A timer starts on each show and is killed on hide, so a hidden wheel neither ticks nor
    // repaints.
    void showEvent(QShowEvent *) override { timer_ = startTimer(80); }
    void hideEvent(QHideEvent *) override {
        if (timer_)
            killTimer(timer_);
        timer_ = 0;
    }
    void timerEvent(QTimerEvent *) override {
        // Each 80 ms tick moves the pattern one spoke, wrapping after Spokes ticks, so a full turn
        // takes 12 × 80 = 960 ms.
        step_ = (step_ + 1) % Spokes;
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Half the smaller side less one pixel keeps the spokes inside a non-square widget. Each
        // spoke runs from 45% of this radius out to its full length.
        const double outer = std::min(width(), height()) / 2.0 - 1;
        for (int i = 0; i < Spokes; ++i) {
            const double angle = 2 * M_PI * i / Spokes;
            // The shade grows with the spoke's offset from step_, and adding Spokes keeps the
            // modulus non-negative. Example: with step_ 3, spoke 3 has offset 0 and shade 40,
            // spoke 4 has offset 1 and shade 40 + 180/12 = 55, and spoke 2 has offset 11 and shade
            // 40 + 1980/12 = 205.
            const int shade = 40 + 180 * ((i - step_ + Spokes) % Spokes) / Spokes;
            p.setPen(QPen(QColor(shade, shade, shade), 1.6, Qt::SolidLine, Qt::RoundCap));
            const QPointF dir(std::cos(angle), std::sin(angle));
            p.drawLine(centre + dir * outer * 0.45, centre + dir * outer);
        }
    }

private:
    static constexpr int Spokes = 12;
    int timer_ = 0;
    int step_ = 0;
};

}  // namespace

// ---- PushButton

PushButton::PushButton(Window &window)
    : RectControl(window, "PushButton", new QPushButton(window.contentWidget())) {
    // Of these, applyProperty mirrors only Caption and Default into the button; any other name
    // goes to RectControl::applyProperty.
    declareProperty("Caption", std::string());
    declareProperty("Default", false);
    declareProperty("Cancel", false);
    declareProperty("ButtonStyle", int32_t(0));
    declareTextProperties();
    declareEvent("Action", signatures::Action);
    // A click raises Action through invokeGuarded, so a handler's exception is reported as
    // unhandled rather than thrown into the signal dispatch. The widget is the connection's
    // context, so the connection ends with the widget.
    QObject::connect(static_cast<QPushButton *>(widget()), &QPushButton::clicked, widget(),
                     [this] { invokeGuarded([this] { raise("Action"); }); });
}

void PushButton::applyProperty(const std::string &name) {
    auto *button = static_cast<QPushButton *>(widget());
    // Each branch also needs a widget. When there is none, the name falls through to
    // RectControl::applyProperty.
    if (name == "Caption" && button)
        button->setText(toQString(Caption()));
    else if (name == "Default" && button)
        button->setDefault(booleanProperty("Default"));
    else
        RectControl::applyProperty(name);
}

// ---- StaticText

StaticText::StaticText(Window &window)
    : RectControl(window, "StaticText", new QLabel(window.contentWidget())) {
    declareProperty("Text", std::string());
    declareProperty("TextAlign", int32_t(0));
    declareProperty("TextColor", Color(0));
    declareProperty("Multiline", false);
    declareProperty("Selectable", false);
    declareProperty("Transparent", false);
    declareProperty("DataSource", std::string());
    declareProperty("DataField", std::string());
    declareTextProperties();
    // The label starts at the top left. The TextAlign branch keeps AlignTop, so text stays at the
    // top whatever its horizontal alignment.
    static_cast<QLabel *>(widget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void StaticText::applyProperty(const std::string &name) {
    auto *label = static_cast<QLabel *>(widget());
    if (!label)
        return;
    if (name == "Text")
        label->setText(linesToQString(Text()));
    else if (name == "TextAlign")
        label->setAlignment(horizontalAlignment(int32Property("TextAlign"), true) | Qt::AlignTop);
    else if (name == "TextColor")
        applyColor(label, QPalette::WindowText, colorProperty("TextColor"));
    else if (name == "Multiline")
        label->setWordWrap(booleanProperty("Multiline"));
    else if (name == "Selectable")
        label->setTextInteractionFlags(booleanProperty("Selectable") ? Qt::TextSelectableByMouse
                                                                     : Qt::NoTextInteraction);
    else
        RectControl::applyProperty(name);
}

// ---- TextField

TextField::TextField(Window &window)
    : RectControl(window, "TextField", new QLineEdit(window.contentWidget())) {
    declareEditableTextProperties();
    declareProperty("Password", false);
    declareProperty("CueText", std::string());
    auto *edit = static_cast<QLineEdit *>(widget());
    // textEdited comes only from the user's edits, not from setText. Applying Text from code
    // therefore does not store the text back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString &text) {
        storeFromWidget("Text", toStdString(text));
    });
}

void TextField::applyProperty(const std::string &name) {
    auto *edit = static_cast<QLineEdit *>(widget());
    if (!edit)
        return;
    if (name == "Text")
        edit->setText(toQString(Text()));
    else if (name == "CueText")
        edit->setPlaceholderText(toQString(stringProperty("CueText")));
    else if (name == "Border")
        edit->setFrame(booleanProperty("Border"));
    else if (name == "Password")
        edit->setEchoMode(booleanProperty("Password") ? QLineEdit::Password : QLineEdit::Normal);
    else if (name == "ReadOnly")
        edit->setReadOnly(booleanProperty("ReadOnly"));
    else if (name == "LimitText") {
        const int32_t limit = int32Property("LimitText");
        // A limit of zero or less means no limit, given as 32767, which is QLineEdit's default
        // maximum length.
        edit->setMaxLength(limit > 0 ? limit : 32767);
    } else if (name == "Alignment")
        edit->setAlignment(horizontalAlignment(int32Property("Alignment"), false) |
                           Qt::AlignVCenter);
    else if (name == "TextColor" || name == "BackColor")
        applyTextColors(*this);
    else
        RectControl::applyProperty(name);
}

// ---- TextArea

TextArea::TextArea(Window &window)
    : RectControl(window, "TextArea", new QPlainTextEdit(window.contentWidget())) {
    declareEditableTextProperties();
    declareProperty("Multiline", true);
    declareProperty("ScrollbarHorizontal", false);
    declareProperty("ScrollbarVertical", true);
    declareProperty("Styled", true);
    declareProperty("HideSelection", true);
    auto *edit = static_cast<QPlainTextEdit *>(widget());
    // Wrapping starts off. The Multiline branch switches it to widget-width wrapping when that
    // property is applied as true.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Unlike TextField's signal, textChanged also fires for setPlainText. So every change, typed
    // or applied, is stored back through linesFromQString.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] {
        storeFromWidget("Text", linesFromQString(edit->toPlainText()));
    });
}

void TextArea::applyProperty(const std::string &name) {
    auto *edit = static_cast<QPlainTextEdit *>(widget());
    if (!edit)
        return;
    if (name == "Text") {
        // The widget's own textChanged stores the text back in its Chr(13) form.
        edit->setPlainText(linesToQString(Text()));
    } else if (name == "ReadOnly")
        edit->setReadOnly(booleanProperty("ReadOnly"));
    else if (name == "Border")
        edit->setFrameShape(booleanProperty("Border") ? QFrame::StyledPanel : QFrame::NoFrame);
    else if (name == "ScrollbarHorizontal")
        edit->setHorizontalScrollBarPolicy(booleanProperty(name) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    else if (name == "ScrollbarVertical")
        edit->setVerticalScrollBarPolicy(booleanProperty(name) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    else if (name == "Multiline")
        edit->setLineWrapMode(booleanProperty(name) ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
    else if (name == "TextColor" || name == "BackColor")
        applyTextColors(*this);
    else
        RectControl::applyProperty(name);
}

// ---- Canvas

Canvas::Canvas(Window &window)
    : RectControl(window, "Canvas", new CanvasWidget(window.contentWidget())) {
    declareProperty("UseFocusRing", true);
    declareProperty("AcceptFocus", false);
    declareProperty("AcceptTabs", false);
    declareProperty("DoubleBuffer", false);
    declareProperty("EraseBackground", true);
    declareEvent("Paint", signatures::Paint);
    // The widget is linked back last, after Paint is declared, so its paintEvent only raises a
    // declared event.
    static_cast<CanvasWidget *>(widget())->control = this;
}

void Canvas::setBackdrop(Ref<Picture> picture) {
    // The counter rises on every call, even when the same picture or nil is set again. Each call
    // also asks the widget for a repaint.
    backdrop_ = std::move(picture);
    ++backdropSettings_;
    if (QWidget *w = widget())
        w->update();
}

Ref<Picture> Canvas::renderToPicture() {
    // Makes a new 32-bit picture of the control's current size and raises Paint on a painter over
    // imageOf that picture; returns nil when the picture cannot be made. Unlike the on-screen
    // paint, this Paint is not guarded, so a handler's exception reaches the caller.
    Ref<Picture> picture = Picture::New(Width(), Height(), 32);
    if (!picture)
        return nullptr;
    QImage image = imageOf(*picture);
    QPainter painter(&image);
    Graphics g(painter, Width(), Height());
    raisePaint(g);
    return picture;
}

void Canvas::applyProperty(const std::string &name) {
    // Only AcceptFocus is mirrored here: true gives strong focus, by click and by Tab; false gives
    // no focus at all.
    if (name == "AcceptFocus") {
        if (QWidget *w = widget())
            w->setFocusPolicy(booleanProperty(name) ? Qt::StrongFocus : Qt::NoFocus);
    } else {
        RectControl::applyProperty(name);
    }
}

// ---- RadioButton

RadioButton::RadioButton(Window &window)
    : RectControl(window, "RadioButton", new QRadioButton(window.contentWidget())) {
    declareProperty("Caption", std::string());
    declareProperty("Value", false);
    declareTextProperties();
    declareEvent("Action", signatures::Action);
    auto *radio = static_cast<QRadioButton *>(widget());
    // Action is the user's choice: the button becoming selected by a click, a key or arrow-key
    // navigation. Not the buttons that the toolkit deselects on its own, not a selection made by
    // code, and not a click on the button already selected, which the toolkit reports as a click
    // all the same.
    QObject::connect(radio, &QRadioButton::toggled, radio, [this](bool on) {
        // Value follows every toggle, including the toolkit's own deselection of the other buttons
        // and a selection made by code.
        storeFromWidget("Value", on);
        // applyingValue_ is true only while applyProperty checks the button itself; this is how a
        // selection by code is told apart from the user's.
        if (on && !applyingValue_)
            invokeGuarded([this] { raise("Action"); });
    });
}

void RadioButton::applyProperty(const std::string &name) {
    auto *radio = static_cast<QRadioButton *>(widget());
    if (name == "Caption" && radio)
        radio->setText(toQString(Caption()));
    else if (name == "Value" && radio) {
        // setChecked emits toggled before it returns, so the flag must wrap the call. Clearing it
        // afterwards makes later toggles count as the user's.
        applyingValue_ = true;
        radio->setChecked(Value());
        applyingValue_ = false;
    }
    else
        RectControl::applyProperty(name);
}

// ---- Listbox

Listbox::Listbox(Window &window)
    : RectControl(window, "Listbox", new QListWidget(window.contentWidget())) {
    // The rows are not kept in any of these properties. AddRow, ListCount and List read and change
    // the QListWidget itself.
    declareProperty("Border", true);
    declareProperty("ColumnCount", int32_t(1));
    declareProperty("ColumnWidths", std::string());
    declareProperty("HasHeading", false);
    declareProperty("UseFocusRing", true);
    declareProperty("InitialValue", std::string());
    declareProperty("HeadingIndex", int32_t(-1));
    declareProperty("ScrollbarHorizontal", false);
    declareProperty("ScrollBarVertical", true);
    declareProperty("GridLinesHorizontal", int32_t(0));
    declareProperty("GridLinesVertical", int32_t(0));
    declareProperty("DefaultRowHeight", int32_t(-1));
    declareProperty("_ScrollWidth", int32_t(-1));
    declareProperty("Hierarchical", false);
    declareProperty("EnableDrag", false);
    declareProperty("EnableDragReorder", false);
    declareProperty("RequiresSelection", false);
    declareProperty("SelectionType", int32_t(0));
    declareProperty("ColumnsResizable", false);
    declareProperty("AutoHideScrollbars", true);
    declareProperty("DataSource", std::string());
    declareProperty("DataField", std::string());
    declareTextProperties();
}

void Listbox::AddRow(std::string_view text) {
    // Appends the row at the end; does nothing when there is no widget.
    if (auto *list = static_cast<QListWidget *>(widget()))
        list->addItem(toQString(text));
}

int32_t Listbox::ListCount() const {
    auto *list = static_cast<QListWidget *>(widget());
    // Gives 0 when there is no widget, so a loop up to ListCount then runs no times.
    return list ? list->count() : 0;
}

std::string Listbox::List(int32_t row) const {
    auto *list = static_cast<QListWidget *>(widget());
    // Rows are zero-based. A row outside 0 to ListCount − 1, or a missing widget, throws
    // OutOfBoundsException naming the row. Example: with 3 rows, List(3) throws "Listbox row 3".
    if (!list || row < 0 || row >= list->count())
        throw OutOfBoundsException("Listbox row " + std::to_string(row));
    return toStdString(list->item(row)->text());
}

// ---- ProgressWheel

ProgressWheel::ProgressWheel(Window &window)
    : RectControl(window, "ProgressWheel", new WheelWidget(window.contentWidget())) {}

}  // namespace framework
