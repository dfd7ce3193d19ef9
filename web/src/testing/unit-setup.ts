import { installMockBridge } from "./mock-bridge";

installMockBridge();
