// The patch-shown notice with Qt Quick's software renderer, which the program
// uses without OpenGL 2.0 or when the processor emulates OpenGL: it repaints
// only what changed.
#include "PatchShownChecks.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Chosen before any window exists, as the program does.
const bool softwareChosen = [] {
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return true;
}();

using PatchShownChecks::PatchShownTest;

TEST_F(PatchShownTest, DrawsWithTheSoftwareRenderer)
{
    ASSERT_TRUE(softwareChosen);
    EXPECT_EQ(patch->window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
}

} // namespace
