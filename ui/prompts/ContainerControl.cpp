/*
 * Hosts another UI element inside a prompt control: a type word and a parameter from the property
 * text choose the element, and input, messages, updates and drawing are passed on to it. Most
 * input stays with the control itself while it is being edited. An element normally belongs to its
 * container, but a chat window can be shown by several; a static map lists the viewers of each,
 * and the last one to let go deletes it. Code that replaces or frees an element must therefore
 * keep element_, shared_ and that map in agreement.
 */
#include "ui/prompts/ContainerControl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "game/data/ChatEntry.h"
#include "game/data/ChatWindow.h"
#include "game/data/SpriteButton.h"
#include "game/data/TwoPartList.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

namespace {

// The containers that show each shared chat window, newest last.
std::map<UIElement*, std::vector<ContainerControl*>>& SharedViewers() {
    // Keyed by the window's address, so an entry has to go before or together with its window; a
    // later window could get the same address.
    static std::map<UIElement*, std::vector<ContainerControl*>> viewers;
    return viewers;
}

} // namespace

ContainerControl::~ContainerControl() {
    DropElement();
}

void ContainerControl::DropElement() {
    UIElement* old = element_;
    // Cleared before anything is deleted, so the container never points to a dead element.
    element_ = nullptr;
    if (!old) return;
    if (!shared_) {
        delete old;
        return;
    }
    shared_ = false;
    auto& viewers = SharedViewers()[old];
    std::erase(viewers, this);
    if (viewers.empty()) {
        // Reached when the last viewer leaves: the entry is removed and the window deleted, and
        // the reference to the viewers is not used again.
        SharedViewers().erase(old);
        delete old;
    } else if (auto* window = dynamic_cast<ChatWindow*>(old)) {
        // The window may be attached to the container that is leaving, so it is handed to the
        // newest remaining one, with that one's parameter.
        ContainerControl* next = viewers.back();
        window->Attach(next, next->parameter.Text());
    }
}

bool ContainerControl::Editing() const {
    return PromptEditMode() && editable;
}

// Replaces the element with one for the given word, compared without regard to case. The old
// element is dropped first, and an unknown word leaves the container empty. The parameter must be
// set beforehand, since the new element is built from it; LoadProps does so.
void ContainerControl::SetType(const char* word) {
    tabStop = 0;
    DropElement();
    type.Assign(Trim(word ? word : "").c_str());
    const char* t = type.Text();
    // Stays true for elements that still need the container's position after they are made; the
    // branches that clear it leave out that step.
    bool place = true;
    GEngine* engine = PromptEngine();
    if (strcasecmp(t, "test") == 0) {
        const ResourceHandle up = engine ? engine->FindOrCreateSprite("testup", true) : 0;
        const ResourceHandle down = engine ? engine->FindOrCreateSprite("testdn", true) : 0;
        element_ = new SpriteButton(plat::Point{x_, y_}, up, down, nullptr);
        place = false;
    } else if (strcasecmp(t, "status") == 0 || strcasecmp(t, "qengameclientlist") == 0) {
        // The online game's player list is a two-part list as the status list is; its screen fills it.
        element_ = new TwoPartList(parameter.Text(), &rect);
    } else if (strcasecmp(t, "gamechatlog") == 0 || strcasecmp(t, "roomchatlog") == 0) {
        const bool lobby = strcasecmp(t, "roomchatlog") == 0;
        element_ = lobby ? ChatWindow::GetLobbyChat(this, parameter.Text())
                         : ChatWindow::GetSessionChat(this, parameter.Text());
        // Registers this container as a viewer, which is what makes DropElement count viewers
        // instead of deleting the window at once.
        shared_ = element_ != nullptr;
        if (shared_) SharedViewers()[element_].push_back(this);
        place = false;
    } else if (strcasecmp(t, "chatentry") == 0) {
        element_ = new ChatEntry(this, parameter.Text());
        tabStop = 1;
        // A chat entry takes the keyboard focus as soon as it is made, and of several the last one
        // made keeps it.
        ThePromptState().focus = this;
        place = false;
    } else if (ContainerElementMaker maker = FindContainerType(t)) {
        // Types registered elsewhere are tried last, so they cannot replace a built-in word.
        element_ = maker(*this, parameter.Text());
    }
    if (element_ && place) {
        const plat::Point at{x_, y_};
        element_->SetPosition(&at);
    }
}

// Expects "(sprite part)type(parameter)". For "(...)status(abc)" the type is "status" and the
// parameter "abc"; without the second parentheses, the whole rest is the type and the parameter is
// empty.
int32_t ContainerControl::LoadProps(const char* text, int32_t version) {
    std::string before, inner, after;
    if (!SplitEnclosed(text ? text : "", '(', ')', before, inner, after)) return 0;
    if (!SpriteControl::LoadProps(inner.c_str(), version)) return 0;
    std::string typeWord = after, param;
    std::string b, i, a;
    if (SplitEnclosed(after, '(', ')', b, i, a)) {
        typeWord = b;
        param = i;
    }
    parameter.Assign(param.c_str());
    SetType(typeWord.c_str());
    if (element_) element_->Show();
    return 1;
}

void ContainerControl::SaveProps(Str& text) {
    Str inner;
    SpriteControl::SaveProps(inner);
    // Wraps everything in one more pair of parentheses, so a reader can take the control as a
    // single group and hand its inside to LoadProps.
    const std::string out = std::string("(") + inner.Text() + type.Text() + "(" + parameter.Text() + "))";
    text.Append(out.c_str());
}

// The caller has already run the sprite's handler to obtain own, so the control reacts first, even
// while being edited. The element is then asked through a virtual call, and the answer is 1 if it
// took the event, otherwise own.
int32_t ContainerControl::ForwardPoint(int32_t (UIElement::*operation)(const plat::Point*), int32_t own,
                                       const plat::Point* point) {
    if (Editing() || !element_) return own;
    return (element_->*operation)(point) ? 1 : own;
}

int32_t ContainerControl::OnLButtonDown(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnLButtonDown, SpriteControl::OnLButtonDown(point), point);
}
int32_t ContainerControl::OnMButtonDown(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnMButtonDown, SpriteControl::OnMButtonDown(point), point);
}
int32_t ContainerControl::OnRButtonDown(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnRButtonDown, SpriteControl::OnRButtonDown(point), point);
}
int32_t ContainerControl::OnLButtonUp(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnLButtonUp, SpriteControl::OnLButtonUp(point), point);
}
int32_t ContainerControl::OnMButtonUp(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnMButtonUp, SpriteControl::OnMButtonUp(point), point);
}
int32_t ContainerControl::OnRButtonUp(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnRButtonUp, SpriteControl::OnRButtonUp(point), point);
}
int32_t ContainerControl::OnMouseMove(const plat::Point* point) {
    return ForwardPoint(&UIElement::OnMouseMove, SpriteControl::OnMouseMove(point), point);
}

int32_t ContainerControl::OnKeyDown(uint32_t key, uint32_t flags) {
    // Keys go to the element alone, unlike characters, which pass through the sprite control
    // first.
    return !Editing() && element_ && element_->OnKeyDown(key, flags) ? 1 : 0;
}
int32_t ContainerControl::OnKeyUp(uint32_t key, uint32_t flags) {
    return !Editing() && element_ && element_->OnKeyUp(key, flags) ? 1 : 0;
}
int32_t ContainerControl::OnChar(uint32_t character, uint32_t flags) {
    const int32_t own = SpriteControl::OnChar(character, flags);
    return !Editing() && element_ && element_->OnChar(character, flags) ? 1 : own;
}

void ContainerControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    SpriteControl::HandleMessage(code, argument1, argument2);
    if (!Editing() && element_) element_->HandleMessage(code, argument1, argument2);
}

void ContainerControl::Update() {
    SpriteControl::Update();
    if (!Editing() && element_) element_->Update();
}

void ContainerControl::Hide() {
    SpriteControl::Hide();
    if (element_) element_->Hide();
}

void ContainerControl::Show() {
    SpriteControl::Show();
    if (element_) element_->Show();
}

void ContainerControl::SetPosition(const plat::Point* point) {
    SpriteControl::SetPosition(point);
    if (element_) element_->SetPosition(point);
}

void ContainerControl::Draw() {
    if (!IsVisible()) return;
    SpriteControl::Draw();
    // Drawn after the sprite, so the element appears on top of it.
    if (element_) element_->Draw();
}

bool ContainerControl::HasKeyboardFocus() const {
    return FocusControl() == this;
}

bool ContainerControl::IsPointOver(const plat::Point& point) const {
    // HitTest is not const, so the cast is needed to call it from this const query.
    return const_cast<ContainerControl*>(this)->HitTest(&point) != 0;
}

bool ContainerControl::OtherControlHoldsMouse() const {
    // False when nobody holds the mouse as well as when this container does.
    return CaptureControl() && CaptureControl() != this;
}

void ContainerControl::PostChatLine(std::unique_ptr<ChatSendRecord> record) {
    // The line travels as its own copy of the text, its NUL, then the kind and the session-chat flag; the
    // record goes with this call.
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    EPrompt* owner = OwningPrompt();
    if (!record || !owner || !dispatcher) return;
    const char* text = record->text.Text();
    // Counts the NUL, so the two words begin right after it: "hi" takes 3 bytes and the block 11.
    const size_t length = std::strlen(text) + 1;
    std::vector<uint8_t> block(length + 8);
    std::memcpy(block.data(), text, length);
    const int32_t words[2] = {record->mode, record->channel != 0 ? 1 : 0};
    for (int32_t w = 0; w < 2; ++w)
        for (int32_t b = 0; b < 4; ++b)
            block[length + 4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[w]) >> (8 * b));
    dispatcher->PostObjectMessage(new GameMessage(owner->RegistryIndex(), owner->Serial(), kChatLineMessage,
                                                  reinterpret_cast<uintptr_t>(block.data()), block.size(), 1));
}

// Cuts every container loose from its shared window without deleting the windows. With element_
// null, a later DropElement on those containers returns at once and does not touch the map.
void ContainerControl::DetachSharedChats() {
    for (auto& [window, viewers] : SharedViewers()) {
        if (auto* chat = dynamic_cast<ChatWindow*>(window)) chat->Detach();
        for (ContainerControl* viewer : viewers) {
            viewer->element_ = nullptr;
            viewer->shared_ = false;
        }
    }
    SharedViewers().clear();
}

void ContainerControl::DestroySharedChat(bool lobby) {
    ChatWindow* window = ChatWindow::FindShared(lobby);
    if (!window) return;
    auto it = SharedViewers().find(window);
    if (it != SharedViewers().end()) {
        // All viewers forget the window before it is deleted, since each would otherwise go on
        // updating and drawing a freed element.
        for (ContainerControl* viewer : it->second) {
            viewer->element_ = nullptr;
            viewer->shared_ = false;
        }
        SharedViewers().erase(it);
    }
    // Outside the test above, so a window that no container shows is deleted too.
    delete window;
}
