// The panes' moves between paints (web/present.c): the scene's own movePanes,
// reached from C; and where the first (blue) pane stands, for the page's figures.
#include "glue.h"

#include "scroll_scene.h"

void glass_web_move_panes(void)
{
    if (ScrollScene* scene = ScrollScene::running()) {
        scene->movePanes();
    }
}

int glass_web_blue_pane_x(void)
{
    const ScrollScene* scene = ScrollScene::running();
    return scene != nullptr ? scene->pane(0).getPosition().x : 0;
}
