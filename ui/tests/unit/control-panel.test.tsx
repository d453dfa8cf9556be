import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";

afterEach(() => {
  delete window.__MORVANE_IPC__;
});

describe("ControlPanel", () => {
  it("asks for the status and shows the reply", async () => {
    const invoke = vi.fn(async () => ({ phase: "running", version: "4.2.0" }));
    window.__MORVANE_IPC__ = { invoke, listen: async () => () => {} };
    render(<ControlPanel />);
    expect(await screen.findByText(/4\.2\.0/)).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith("status", {});
  });
});
