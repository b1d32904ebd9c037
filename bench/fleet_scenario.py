#!/usr/bin/python3
"""Writes the fleet's scenario for the management-server stand-in: one communication node (/node) that
registers every agent with a GUID and token of its own (one per hardware hash), serves each agent its
own profile (id 1000 + its number) with its own "communication" "port", answers the enrollment with the
broker and the agent's own topic, and holds no pending task. The server's periods ("registerPeriod",
"configurationPeriod", in minutes) are the other scenarios' 60 and 720 unless told; the fleet bench
shortens them so that its idle window spans them. The stand-in logs the agent of each register,
enrollment and process message ("agent"); the pending-task fetch is answered by a key of its own.
Usage: fleet_scenario.py [--periods REGISTER,CONFIGURATION] STAND_IN_PORT MQTT_PORT REST_PORT... > scenario.json
(the agent of the k-th REST port has profile 1000 + k)"""
import json
import sys

PROFILE_BASE = 1000


# The body text of the pending-task fetch (action code 1), in the property tree's spellings.
PENDING_TASKS = ('"actionCode": "1",', '"actionCode":"1",')


def profile_of(number, rest_port, node_port, periods):
    return {"profile": PROFILE_BASE + number,
            "communication": {"port": rest_port, "registerPeriod": periods[0], "configurationPeriod": periods[1],
                              "serverAddress": ["https://127.0.0.1:%d/node" % node_port]},
            "tabulo": {"extensionToScan": ["txt"]}}


def scenario(node_port, mqtt_port, rest_ports, periods=(60, 720)):
    topic = "korvel/agents/$[GUID]/tasks"
    routes = {
        "POST /node/CommunicationNodeV2/register": {"identity": True, "json": {
            "status": "true", "guid": "$[GUID]", "token": "$[TOKEN]", "brokerIp": "127.0.0.1",
            "brokerPort": str(mqtt_port), "topic": topic, "responseTopic": "korvel/agents/$[GUID]/answers",
            "updateTaskMqtt": "false", "isEnableServerNotification": "false", "serverNotificationUrl": "",
            "localMessaging": None, "remoteMessaging": None}},
        "GET /node/CommunicationNodeV2/test": {"text": "true"},
        "GET /node/CommunicationNodeV2/Test": {"text": "true"},
        "POST /node/api/device/enrollment": {"identity": True, "json": {
            "type": 1, "metaData": json.dumps({"broker": "127.0.0.1", "port": mqtt_port, "topic": topic,
                                               "messaging": True}, separators=(",", ":"))}},
        "POST /node/CommunicationNodeV2/processMessage": {"identity": True, "json": {"result": "0", "message": ""}},
        "POST /node/CommunicationNodeV2/uploadFilev2": {"uploadCount": True},
        "POST /node/CommunicationNodeV2/fileVersion": {"status": 204},
        "GET /api/agentupdate/com.korvelware.dexmon.agent.mac/version": {"status": 204},
    }
    for text in PENDING_TASKS:
        routes["POST /node/CommunicationNodeV2/processMessage | " + text] = {
            "identity": True, "json": {"result": "0", "message": ""}}
    for number, port in enumerate(rest_ports, start=1):
        # The stand-in writes the profile compact; the HEAD announces that size.
        text = json.dumps(profile_of(number, port, node_port, periods), separators=(",", ":"))
        path = "/node/CommunicationNodeV2/AgentProfile/%d" % (PROFILE_BASE + number)
        routes["HEAD " + path] = {"headers": [[
            "Content-Disposition",
            "attachment; filename=profile-%d.json; size=%d; modification-date=\"Fri, 02 Jan 2026 03:04:05 GMT\""
            % (PROFILE_BASE + number, len(text))]]}
        routes["GET " + path] = {"json": profile_of(number, port, node_port, periods)}
    return {"description": __doc__.split("\n\n")[0], "routes": routes,
            "default": {"status": 404, "text": "no such endpoint"}}


if __name__ == "__main__":
    arguments = sys.argv[1:]
    chosen = (60, 720)
    if len(arguments) > 1 and arguments[0] == "--periods":
        chosen = tuple(int(value) for value in arguments[1].split(","))
        arguments = arguments[2:]
    if len(arguments) < 3 or len(chosen) != 2 or min(chosen) < 1:
        sys.exit(__doc__)
    print(json.dumps(scenario(int(arguments[0]), int(arguments[1]), [int(p) for p in arguments[2:]], chosen), indent=1))
