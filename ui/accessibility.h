// SPDX-License-Identifier: MIT
// What a screen reader reads of the window's own controls, which the
// toolkit knows nothing about: the mode toggles as toggle buttons with their
// pressed state and a press action, the iterations field as a spin button
// with its value (read and set), and the drawing area as a graphic whose
// description says what it shows. The toolkit's own controls (buttons,
// check boxes, labels) come with their interfaces already.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

namespace lumask {

// Makes the interfaces above the toolkit's for these controls; once for the
// program, before an assistive tool first asks for them. Calling it again
// does nothing.
void InstallAccessibility();

// The drawing area: a placeholder that is never shown (the window paints
// the scene itself), standing where the scene's polygon and curve are drawn.
// It is a class of its own so that assistive tools get its interface.
class TDrawingArea : public QWidget {
    Q_OBJECT

public:
    explicit TDrawingArea(QWidget* parent = nullptr);

    // What the area shows after a refresh: the polygon's corners and the
    // curve's points (those of the last curve computed, as the result list
    // keeps them). An assistive tool is told when the description changes.
    void Describe(int32_t corners, int32_t points);
    QString Description() const;

private:
    int32_t m_corners = -1;
    int32_t m_points = 0;
};

}  // namespace lumask
