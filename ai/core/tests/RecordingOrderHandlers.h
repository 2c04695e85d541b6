/*
 * Lets a test check which orders were given, in what sequence and with what arguments, by
 * comparing strings. Each override builds the text for its call and passes it to Add, which
 * appends it to calls; the form that takes an order also copies it to last and writes out a delay
 * other than zero. Nothing here empties calls, so a test that works in steps has to do so itself.
 * knownSender must be set before the calls are made, because the sender is judged while the line
 * is built.
 */
#pragma once
// Order handlers that write each call as one line of text.
#include <string>
#include <vector>

#include "ai/core/TeamOrder.h"
#include "ai/core/TeamOrderHandlers.h"

class RecordingOrderHandlers : public TeamOrderHandlerService {
public:
    void MarkSideCompromised(int32_t side) override { Add("Compromised side " + N(side)); }
    // The bang and gas values come before the delay, which Add puts last: team 1, bang 1, gas 0
    // and a delay of 0.5 give "OrderClearRoom 1 bang 1 gas 0 delay 0.500000".
    void OrderClearRoom(int32_t team, const TeamOrder& o, int32_t bang, int32_t gas, float d) override {
        Add("OrderClearRoom " + N(team) + " bang " + N(bang) + " gas " + N(gas), o, d);
    }
    void OrderSearchLeft(int32_t team, const TeamOrder& o, float d) override { Add("OrderSearchLeft " + N(team), o, d); }
    void OrderSearchRight(int32_t team, const TeamOrder& o, float d) override {
        Add("OrderSearchRight " + N(team), o, d);
    }
    void OrderCover(int32_t team, const TeamOrder& o, float d) override { Add("OrderCover " + N(team), o, d); }
    // There is no order to store, so the delay is joined here and last keeps the order of an
    // earlier call.
    void OrderFallIn(int32_t team, float d) override { Add("OrderFallIn " + N(team) + Delay(d)); }
    void OrderDeployChem(int32_t team, const TeamOrder& o, float d) override { Add("OrderDeployChem " + N(team), o, d); }
    void OrderDeployC2(int32_t team, const TeamOrder& o, float d) override { Add("OrderDeployC2 " + N(team), o, d); }
    void OrderDeployBang(int32_t team, const TeamOrder& o, float d) override { Add("OrderDeployBang " + N(team), o, d); }
    void OrderDeployGas(int32_t team, const TeamOrder& o, float d) override { Add("OrderDeployGas " + N(team), o, d); }
    void OrderDeploySlug(int32_t team, const TeamOrder& o, float d) override { Add("OrderDeploySlug " + N(team), o, d); }
    void OrderDisable(int32_t team, const TeamOrder& o, float d) override { Add("OrderDisable " + N(team), o, d); }
    void OrderRestrain(int32_t team, const TeamOrder& o, float d) override { Add("OrderRestrain " + N(team), o, d); }
    void OrderStack(int32_t team, const TeamOrder& o, float d) override { Add("OrderStack " + N(team), o, d); }
    void OrderTryDoor(int32_t team, const TeamOrder& o, float d) override { Add("OrderTryDoor " + N(team), o, d); }
    void OrderMirror(int32_t team, const TeamOrder& o, float d) override { Add("OrderMirror " + N(team), o, d); }
    void OrderStackClear(int32_t team, const TeamOrder& o, int32_t gas, float d) override {
        Add("OrderStackClear " + N(team) + " gas " + N(gas), o, d);
    }
    void OrderCleared(int32_t team, const TeamOrder& o, GameEntity* s) override {
        Add("OrderCleared " + N(team) + Sender(s), o);
    }
    void ReportCompliance(const TeamOrder& o, GameEntity* s) override { Add("ReportCompliance" + Sender(s), o); }
    void ReportDown(const TeamOrder& o, GameEntity* s) override { Add("ReportDown" + Sender(s), o); }
    void OrderEvacuate(const TeamOrder& o, GameEntity* s) override { Add("OrderEvacuate" + Sender(s), o); }
    void ReportNeutralized(const TeamOrder& o, GameEntity* s) override { Add("ReportNeutralized" + Sender(s), o); }
    void ReportContact(const TeamOrder& o) override { Add("ReportContact", o); }
    void OfficerInPosition(GameEntity* s) override { Add("OfficerInPosition" + Sender(s)); }
    void OfficerAbortOrder(GameEntity* s) override { Add("OfficerAbortOrder" + Sender(s)); }
    void OfficerCompleteOrder(GameEntity* s) override { Add("OfficerCompleteOrder" + Sender(s)); }
    // The sender mark comes before the two values, as in "OfficerAnswer (other sender) refused 0
    // door 2".
    void OfficerAnswer(GameEntity* s, int32_t refused, int32_t doorKind) override {
        Add("OfficerAnswer" + Sender(s) + " refused " + N(refused) + " door " + N(doorKind));
    }

    std::vector<std::string> calls;
    // The order of the last call that took one.
    TeamOrder last;
    // What a sender is called in the lines.
    GameEntity* knownSender = nullptr;

private:
    static std::string N(int32_t v) { return std::to_string(v); }
    // std::to_string writes six decimals, so expected lines need "0.500000" and not "0.5". A delay
    // of exactly zero leaves the line bare.
    static std::string Delay(float d) { return d != 0.0f ? " delay " + std::to_string(d) : ""; }
    // Only the pointers are compared. While knownSender is null, a null sender goes unmarked and a
    // real one is marked.
    std::string Sender(GameEntity* s) const { return s == knownSender ? "" : " (other sender)"; }
    void Add(const std::string& line) { calls.push_back(line); }
    // The order is copied, so last can be read after the caller's own order is gone.
    void Add(const std::string& line, const TeamOrder& o, float d = 0.0f) {
        last = o;
        calls.push_back(line + Delay(d));
    }
};
