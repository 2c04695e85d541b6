/*
 * Keeps the layers in numbered slots and passes updates, drawing and input along them. The forward
 * loops read the count again on each pass and skip null slots, so a layer's callback may add or
 * remove layers while a loop runs.
 */
#include "game/app/LayerList.h"

int32_t LayerList::Add(UIElement* element) {
    // A reused slot also sets the depth: with slot 1 of three free, the new layer lands in front
    // of the one in slot 2.
    const int32_t free = layers_.IndexOf(nullptr);
    if (free >= 0) {
        layers_.SetAt(free, element);
        return free;
    }
    return layers_.Add(element);
}

void LayerList::Remove(UIElement* element) {
    if (!element) return;
    const int32_t at = layers_.IndexOf(element);
    if (at >= 0) layers_.SetAt(at, nullptr);
}

void LayerList::UpdateAll() {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i)) e->Update();
}

void LayerList::DrawAll() {
    // The front layer is drawn last and so ends up on top.
    for (int32_t i = layers_.Count() - 1; i >= 0; --i)
        if (UIElement* e = layers_.At(i)) e->Draw();
}

void LayerList::RefreshAll() {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i)) e->OnPreferencesChanged();
}

void LayerList::ShowAll() {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i)) e->Show();
}

void LayerList::HideAll() {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i)) e->Hide();
}

// The operation is a pointer to a virtual method, so each layer's own override runs. The first
// nonzero answer stops the walk.
int32_t LayerList::Dispatch(PointOperation operation, const plat::Point* point) {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i); e && (e->*operation)(point)) return 1;
    return 0;
}

int32_t LayerList::DispatchKey(KeyOperation operation, uint32_t code, uint32_t flags) {
    for (int32_t i = 0; i < layers_.Count(); ++i)
        if (UIElement* e = layers_.At(i); e && (e->*operation)(code, flags)) return 1;
    return 0;
}
