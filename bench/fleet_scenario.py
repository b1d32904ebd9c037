#!/usr/bin/python3
"""Writes the fleet's scenario for the management-server stand-in: one communication node (/node) that
registers every agent with a GUID and token of its own (one per hardware hash), serves each agent its
own profile (id 1000 + its number) with its own "communication" "port", answers the enrollment with the
broker and the agent's own topic, and holds no pending task. The server's periods are the ones the
other scenarios use: "registerPeriod" 60 minutes, "configurationPeriod" 720 minutes.
Usage: fleet_scenario.py STAND_IN_PORT MQTT_PORT REST_PORT... > scenario.json
(the agent of the k-th REST port has profile 1000 + k)"""
import json
import sys

PROFILE_BASE = 1000


def profile_of(number, rest_port, node_port):
    return {"profile": PROFILE_BASE + number,
            "communication": {"port": rest_port, "registerPeriod": 60, "configurationPeriod": 720,
                              "serverAddress": ["https://127.0.0.1:%d/node" % node_port]},
            "tabulo": {"extensionToScan": ["txt"]}}


def scenario(node_port, mqtt_port, rest_ports):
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
        "POST /node/CommunicationNodeV2/processMessage": {"json": {"result": "0", "message": ""}},
        "POST /node/CommunicationNodeV2/uploadFilev2": {"uploadCount": True},
        "POST /node/CommunicationNodeV2/fileVersion": {"status": 204},
        "GET /api/agentupdate/com.korvelware.dexmon.agent.mac/version": {"status": 204},
    }
    for number, port in enumerate(rest_ports, start=1):
        # The stand-in writes the profile compact; the HEAD announces that size.
        text = json.dumps(profile_of(number, port, node_port), separators=(",", ":"))
        path = "/node/CommunicationNodeV2/AgentProfile/%d" % (PROFILE_BASE + number)
        routes["HEAD " + path] = {"headers": [[
            "Content-Disposition",
            "attachment; filename=profile-%d.json; size=%d; modification-date=\"Fri, 02 Jan 2026 03:04:05 GMT\""
            % (PROFILE_BASE + number, len(text))]]}
        routes["GET " + path] = {"json": profile_of(number, port, node_port)}
    return {"description": __doc__.split("\n\n")[0], "routes": routes,
            "default": {"status": 404, "text": "no such endpoint"}}


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    print(json.dumps(scenario(int(sys.argv[1]), int(sys.argv[2]), [int(p) for p in sys.argv[3:]]), indent=1))
