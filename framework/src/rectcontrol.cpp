// The RectControl base: common properties, event bindings and the mouse rule (a MouseDown handler
// that answers False gets no MouseUp for that click).
#include "framework/controls.h"
#include "framework/eventloop.h"
#include "framework/filetype.h"
#include "framework/window.h"
#include "drops.h"
#include "qtbridge.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace framework {

// The QPointer turns null when the toolkit deletes the widget, so widget() then returns nullptr
// instead of a dangling pointer.
struct RectControl::WidgetHandle {
    QPointer<QWidget> widget;
};

namespace {

// A handler runs as a method of the control's window and may yield for long, during which the
// user can close the window: the control and its window both outlive the handler. A window closed
// meanwhile goes only after the current event, since the toolkit is still inside its widgets.
class WhileHandling {
public:
    // Taking both references at construction keeps the control and its window alive until the
    // handler returns. This holds even if the handler closes the window or drops every other
    // reference.
    explicit WhileHandling(RectControl &control) : control_(&control), window_(&control.window()) {}
    // If the window has closed, its reference moves into a zero-delay callback on the application
    // object. The window is released only once that callback has run and been destroyed, which is
    // after the event the toolkit is still delivering.
    ~WhileHandling() {
        if (!window_->isOpen())
            QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(window_)] {});
    }
    WhileHandling(const WhileHandling &) = delete;
    WhileHandling &operator=(const WhileHandling &) = delete;

private:
    Ref<RectControl> control_;
    Ref<Window> window_;
};

}  // namespace

// Turns the widget's mouse buttons and drops into the control's events.
class ControlEvents : public QObject {
public:
    // dropsOnly: watches a viewport for its drops; the control's mouse events come from the
    // widget itself.
    ControlEvents(RectControl &control, QObject *parent, bool dropsOnly = false)
        : QObject(parent), control_(control), dropsOnly_(dropsOnly) {}

    // Mouse events fall through to QObject::eventFilter, which returns false, so the widget still
    // handles its own clicks. Drag and drop events return true and are consumed.
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The viewport filter skips mouse events, so a click is raised only once per control.
            if (!dropsOnly_ && control_.hasHandler("MouseDown")) {
                const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
                // The handler's answer is kept for the release: True lets the next release raise
                // MouseUp, while False suppresses it.
                invokeGuarded(
                    [&] { control_.mouseUpWanted_ = control_.raiseMouseDown(p.x(), p.y()); });
            }
            break;
        case QEvent::MouseButtonRelease:
            // std::exchange reads and clears the flag in one step, so a press answered True
            // produces at most one MouseUp.
            if (!dropsOnly_ && std::exchange(control_.mouseUpWanted_, false)) {
                const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
                invokeGuarded([&] { control_.raiseMouseUp(p.x(), p.y()); });
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return offer(static_cast<QDropEvent *>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent *>(event));
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The control decides alone what it takes; the widget's own drop handling (a text field
    // inserting the text or a file's URL, say) never runs, not even on a control that takes no
    // drops at all.
    bool offer(QDropEvent *event) {
        // The proposed action is accepted only when the control takes drops and acceptedDragItem
        // finds an item it takes. Otherwise the drag is refused, but the event is still consumed.
        if (control_.acceptsDrops() && event->mimeData() &&
            acceptedDragItem(control_, *event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
        return true;
    }

    bool drop(QDropEvent *event) {
        // The item is built again from the dropped data, so a drop is checked by the same rule as
        // the drag that led to it.
        Ref<DragItem> item = control_.acceptsDrops() && event->mimeData()
                                 ? acceptedDragItem(control_, *event->mimeData())
                                 : nullptr;
        if (!item) {
            event->ignore();
            return true;
        }
        event->acceptProposedAction();
        // The toolkit's drop action is passed to the handler as its integer value.
        const auto action = static_cast<int32_t>(event->dropAction());
        invokeGuarded([&] { control_.raiseDropObject(*item, action); });
        return true;
    }

    RectControl &control_;
    const bool dropsOnly_;
};

// Declares the properties and events every RectControl shares, then hooks the widget's events.
// Subclasses declare their own after this constructor has run.
RectControl::RectControl(Window &window, std::string className, QWidget *widget)
    : window_(&window), className_(std::move(className)),
      widget_(std::make_unique<WidgetHandle>(WidgetHandle{widget})) {
    declareProperty("Name", std::string());
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int and so cannot be
    // negated as a literal. The default is the smallest int32_t.
    declareProperty("Index", int32_t(-2147483647 - 1));
    declareProperty("Left", int32_t(0));
    declareProperty("Top", int32_t(0));
    declareProperty("Width", int32_t(100));
    declareProperty("Height", int32_t(100));
    declareProperty("LockLeft", false);
    declareProperty("LockTop", false);
    declareProperty("LockRight", false);
    declareProperty("LockBottom", false);
    declareProperty("TabPanelIndex", int32_t(0));
    declareProperty("TabIndex", int32_t(0));
    declareProperty("TabStop", true);
    declareProperty("Visible", true);
    declareProperty("Enabled", true);
    declareProperty("HelpTag", std::string());
    declareProperty("AutoDeactivate", true);
    declareProperty("InitialParent", std::string());
    declareEvent("Open", signatures::Action);
    declareEvent("DropObject", signatures::Drop);
    declareEvent("MouseDown", signatures::MouseDown);
    declareEvent("MouseUp", signatures::MouseUp);
    // The filter is parented to the widget, so the toolkit deletes it along with the widget.
    widget->installEventFilter(new ControlEvents(*this, widget));
    // A scroll area (a text area, a list box) gets its drops on its viewport, the widget under
    // the pointer, and hands them to its own handlers without passing its event filters.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(new ControlEvents(*this, area->viewport(), true));
    // Places the widget at 0,0 with the default size of 100 by 100 before it is shown.
    applyGeometry();
    widget->setVisible(true);
}

RectControl::~RectControl() = default;

QWidget *RectControl::widget() const { return widget_->widget; }

// Declaring the same event again replaces its signature.
void RectControl::declareEvent(std::string name, std::string_view signature) {
    events_[std::move(name)] = std::string(signature);
}

void RectControl::declareTextProperties() {
    declareProperty("TextFont", std::string("System"));
    declareProperty("TextSize", 0.0f);
    declareProperty("TextUnit", int32_t(0));
    declareProperty("Bold", false);
    declareProperty("Italic", false);
    declareProperty("Underline", false);
}

void RectControl::acceptDrops() {
    if (QWidget *w = widget())
        w->setAcceptDrops(true);
}

void RectControl::AcceptPictureDrop() {
    acceptsPictures_ = true;
    acceptDrops();
}

void RectControl::AcceptTextDrop() {
    acceptsText_ = true;
    acceptDrops();
}

// Throws unless the name matches a registered file type exactly, including case. A name accepted
// twice is stored twice.
void RectControl::AcceptFileDrop(std::string_view fileTypeName) {
    const auto types = registeredFileTypes();
    if (std::none_of(types.begin(), types.end(),
                     [&](const FileTypeRegistration &t) { return t.name == fileTypeName; }))
        throw ProgrammingError("no file type " + std::string(fileTypeName) + " is registered");
    acceptedFileTypes_.emplace_back(fileTypeName);
    acceptDrops();
}

void RectControl::declareEditableTextProperties() {
    declareProperty("Border", true);
    declareProperty("UseFocusRing", true);
    declareProperty("TextColor", Color(0));
    declareProperty("BackColor", Color(0xFFFFFF));
    declareProperty("Format", std::string());
    declareProperty("Text", std::string());
    declareProperty("Mask", std::string());
    declareProperty("ReadOnly", false);
    declareProperty("LimitText", int32_t(0));
    declareProperty("AcceptTabs", false);
    declareProperty("Alignment", int32_t(0));
    declareProperty("DataSource", std::string());
    declareProperty("DataField", std::string());
    declareTextProperties();
}

// The delegate's signature is checked against the declared one here, so the raise methods can cast
// it to the matching handler type.
void RectControl::installHandler(std::string_view event, Ref<Delegate> delegate) {
    const auto e = events_.find(event);
    if (e == events_.end())
        throw ProgrammingError(className_ + " has no event " + std::string(event));
    if (!delegate)
        throw NilObjectException();
    if (delegate->signature() != e->second)
        throw ProgrammingError("handler for " + className_ + "." + e->first + " is declared " +
                               delegate->signature() + ", the event needs " + e->second);
    handlers_[e->first] = std::move(delegate);
}

bool RectControl::hasHandler(std::string_view event) const {
    return handlers_.find(event) != handlers_.end();
}

// Returns nullptr when no handler is installed. If the stored handler's signature differs from the
// one the event is raised with, it throws instead of calling the handler with the wrong arguments.
const Delegate *RectControl::handler(std::string_view event, std::string_view signature) const {
    const auto h = handlers_.find(event);
    if (h == handlers_.end())
        return nullptr;
    if (h->second->signature() != signature)
        throw ProgrammingError("event " + std::string(event) + " raised as " +
                               std::string(signature));
    return h->second.get();
}

void RectControl::raise(std::string_view event) {
    if (const Delegate *d = handler(event, signatures::Action)) {
        const WhileHandling keep(*this);
        d->as<ActionHandler>()();
    }
}

void RectControl::raiseDropObject(DragItem &item, int32_t action) {
    if (const Delegate *d = handler("DropObject", signatures::Drop)) {
        const WhileHandling keep(*this);
        d->as<DropHandler>()(item, action);
    }
}

// The control and its window are held even when no handler exists. In that case the result is
// false, so no MouseUp follows the click.
bool RectControl::raiseMouseDown(int32_t x, int32_t y) {
    const Delegate *d = handler("MouseDown", signatures::MouseDown);
    const WhileHandling keep(*this);
    return d && d->as<MouseDownHandler>()(x, y);
}

void RectControl::raiseMouseUp(int32_t x, int32_t y) {
    if (const Delegate *d = handler("MouseUp", signatures::MouseUp)) {
        const WhileHandling keep(*this);
        d->as<MouseUpHandler>()(x, y);
    }
}

// Does nothing unless a "Paint" handler is installed, and installing one needs the event to be
// declared.
void RectControl::raisePaint(Graphics &g) {
    if (const Delegate *d = handler("Paint", signatures::Paint)) {
        const WhileHandling keep(*this);
        d->as<PaintHandler>()(g);
    }
}

// storing_ stops propertyChanged from writing a value read from the widget back into that same
// widget.
void RectControl::storeFromWidget(std::string_view name, PropertyValue value) {
    storing_ = true;
    setProperty(name, std::move(value));
    storing_ = false;
}

// Once the toolkit has deleted the widget, property changes are only stored.
void RectControl::propertyChanged(const std::string &name) {
    if (widget() && !storing_)
        applyProperty(name);
}

void RectControl::applyProperty(const std::string &name) {
    QWidget *w = widget();
    // Any one of the four geometry properties resets the whole rectangle from the stored values.
    if (name == "Left" || name == "Top" || name == "Width" || name == "Height")
        applyGeometry();
    else if (name == "Visible")
        w->setVisible(Visible());
    else if (name == "Enabled")
        w->setEnabled(Enabled());
    else if (name == "HelpTag")
        w->setToolTip(linesToQString(stringProperty("HelpTag")).trimmed());
    else if (name == "TabStop")
        w->setFocusPolicy(booleanProperty("TabStop") ? w->focusPolicy() : Qt::ClickFocus);
    else if (name == "TextFont" || name == "TextSize" || name == "Bold" || name == "Italic" ||
             name == "Underline")
        applyFont();
}

void RectControl::applyGeometry() {
    if (QWidget *w = widget())
        w->setGeometry(Left(), Top(), Width(), Height());
}

// "System" (or no name) is the toolkit's own font; a size of 0 keeps its size. Sizes are
// pixels, the unit the window layouts are drawn in.
void RectControl::applyFont() {
    // Starts from the widget's current font, so attributes not set here keep the toolkit's values.
    QWidget *w = widget();
    QFont font = w->font();
    const std::string &family = stringProperty("TextFont");
    if (!family.empty() && family != "System")
        font.setFamily(toQString(family));
    if (const float size = singleProperty("TextSize"); size > 0)
        font.setPixelSize(static_cast<int>(size + 0.5f));
    font.setBold(booleanProperty("Bold"));
    font.setItalic(booleanProperty("Italic"));
    font.setUnderline(booleanProperty("Underline"));
    w->setFont(font);
}

}  // namespace framework
