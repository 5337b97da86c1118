// The preview window "popup": one canvas that shows a picture stretched to 559 x 446.
#pragma once

#include "framework/graphics.h"
#include "framework/introspection.h"
#include "framework/window.h"

namespace kelvaro {

class Window2 : public framework::Window {
public:
    const char *registeredClassName() const override { return "Window2.Window2"; }
    // The members the class lists for introspection: its methods and its canvas.
    static const framework::ClassInfo &classInfo();
    // The window's settings and its canvas's settings as Property blocks.
    static const std::string &settingsBlock();
    static const std::string &canvasBlock();

    void Layout() override;
    void CreateControls() override;
    virtual void CreateControls0();
    virtual void Canvas1_Paint(framework::Graphics &g);

    // The canvas, from its creation on.
    const framework::Ref<framework::Canvas> &canvas1() const { return canvas1_; }

private:
    framework::Ref<framework::Canvas> canvas1_;
};

namespace implicit {
// The open preview window, or a new one (constructed and shown).
framework::Ref<kelvaro::Window2> Window2();
}  // namespace implicit

}  // namespace kelvaro
