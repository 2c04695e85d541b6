#pragma once
// The application's layers: every screen, the console, the pointer and the
// game views, front (index 0) to back. Input goes front to back until one
// layer takes it; drawing goes back to front. Removing a layer leaves a null
// slot that the next added layer takes, so other layers keep their slots.
#include <cstdint>

#include "engine/PtrArray.h"
#include "game/data/UIElement.h"

class LayerList {
public:
    using PointOperation = int32_t (UIElement::*)(const plat::Point*);
    using KeyOperation = int32_t (UIElement::*)(uint32_t, uint32_t);

    LayerList() { layers_.SetOwnsElements(true); }
    // Deletes the layers still in the list.
    ~LayerList() = default;

    // Into the first null slot, else appended; the slot index.
    int32_t Add(UIElement* element);
    // Nulls the element's slot; nothing when it is absent.
    void Remove(UIElement* element);
    int32_t Count() const { return layers_.Count(); }
    UIElement* At(int32_t index) const { return layers_.At(index); }
    int32_t IndexOf(const UIElement* element) const { return layers_.IndexOf(element); }

    void UpdateAll();
    void DrawAll();
    void RefreshAll();
    void ShowAll();
    void HideAll();
    // 1 when a layer took the event. Layers added during the dispatch are reached too.
    int32_t Dispatch(PointOperation operation, const plat::Point* point);
    int32_t DispatchKey(KeyOperation operation, uint32_t code, uint32_t flags);
    int32_t DispatchMouseMove(const plat::Point* point) { return Dispatch(&UIElement::OnMouseMove, point); }
    int32_t DispatchKeyDown(uint32_t key, uint32_t flags) { return DispatchKey(&UIElement::OnKeyDown, key, flags); }
    int32_t DispatchKeyUp(uint32_t key, uint32_t flags) { return DispatchKey(&UIElement::OnKeyUp, key, flags); }
    int32_t DispatchChar(uint32_t code, uint32_t flags) { return DispatchKey(&UIElement::OnChar, code, flags); }

private:
    ObjectPtrArray<UIElement> layers_{20};
};
