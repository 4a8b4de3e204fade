/*
 * Names the 16-bit record type codes of the BIFF8 format that the workbook and worksheet writers
 * emit, grouped by the substream they belong in. It also names the two substream type values that
 * a BOF record carries. In BIFF8 every record starts with its type code and then a 16-bit payload
 * length, so each record constant is the first field of one record header.
 */
#pragma once

#include <cstdint>

// The BIFF8 record types the writers produce, in one place.
namespace xls {

// Workbook globals.
inline constexpr std::uint16_t kRecordBackup = 0x0040;
inline constexpr std::uint16_t kRecordBookBool = 0x00DA;
// A BoundSheet entry in the globals holds the stream offset of its sheet's BOF record, so its
// content depends on where that sheet's substream lands.
inline constexpr std::uint16_t kRecordBoundSheet = 0x0085;
inline constexpr std::uint16_t kRecordCodePage = 0x0042;
inline constexpr std::uint16_t kRecordCountry = 0x008C;
inline constexpr std::uint16_t kRecordDateMode = 0x0022;
inline constexpr std::uint16_t kRecordDSF = 0x0161;
inline constexpr std::uint16_t kRecordExternSheet = 0x0017;
// ExtSST follows the SST and gives offsets into it for groups of strings, so a reader can seek
// without parsing every string.
inline constexpr std::uint16_t kRecordExtSST = 0x00FF;
inline constexpr std::uint16_t kRecordFnGroupCount = 0x009C;
inline constexpr std::uint16_t kRecordFont = 0x0031;
inline constexpr std::uint16_t kRecordFormat = 0x041E;
inline constexpr std::uint16_t kRecordMsoDrawingGroup = 0x00EB;
inline constexpr std::uint16_t kRecordPalette = 0x0092;
inline constexpr std::uint16_t kRecordPrecision = 0x000E;
inline constexpr std::uint16_t kRecordRecalcId = 0x01C1;
inline constexpr std::uint16_t kRecordSST = 0x00FC;
inline constexpr std::uint16_t kRecordStyle = 0x0293;
inline constexpr std::uint16_t kRecordSupBook = 0x01AE;
inline constexpr std::uint16_t kRecordWindow1 = 0x003D;
inline constexpr std::uint16_t kRecordXF = 0x00E0;

// Either substream.
inline constexpr std::uint16_t kRecordBOF = 0x0809;
// A BIFF8 record payload is limited to 8224 bytes; longer data, such as a large SST, carries on in
// Continue records that follow it directly.
inline constexpr std::uint16_t kRecordContinue = 0x003C;
// EOF closes the substream opened by the matching BOF.
inline constexpr std::uint16_t kRecordEOF = 0x000A;
inline constexpr std::uint16_t kRecordRefMode = 0x000F;

// Worksheet settings and view.
inline constexpr std::uint16_t kRecordBottomMargin = 0x0029;
inline constexpr std::uint16_t kRecordCalcCount = 0x000C;
inline constexpr std::uint16_t kRecordCalcMode = 0x000D;
inline constexpr std::uint16_t kRecordColInfo = 0x007D;
inline constexpr std::uint16_t kRecordDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kRecordDefColWidth = 0x0055;
inline constexpr std::uint16_t kRecordDelta = 0x0010;
// Dimensions gives the used range, with the last row and column stored one past the last used
// ones.
inline constexpr std::uint16_t kRecordDimensions = 0x0200;
inline constexpr std::uint16_t kRecordFooter = 0x0015;
inline constexpr std::uint16_t kRecordGridSet = 0x0082;
inline constexpr std::uint16_t kRecordGuts = 0x0080;
inline constexpr std::uint16_t kRecordHCenter = 0x0083;
inline constexpr std::uint16_t kRecordHeader = 0x0014;
inline constexpr std::uint16_t kRecordHorizontalPageBreaks = 0x001B;
// Index comes before the cell data and lists the stream positions of the sheet's DBCell records,
// one per row block.
inline constexpr std::uint16_t kRecordIndex = 0x020B;
inline constexpr std::uint16_t kRecordIteration = 0x0011;
inline constexpr std::uint16_t kRecordLeftMargin = 0x0026;
inline constexpr std::uint16_t kRecordObjProtect = 0x0063;
inline constexpr std::uint16_t kRecordPane = 0x0041;
inline constexpr std::uint16_t kRecordPassword = 0x0013;
inline constexpr std::uint16_t kRecordPrintGridlines = 0x002B;
inline constexpr std::uint16_t kRecordPrintHeaders = 0x002A;
inline constexpr std::uint16_t kRecordProtect = 0x0012;
inline constexpr std::uint16_t kRecordRightMargin = 0x0027;
inline constexpr std::uint16_t kRecordSaveRecalc = 0x005F;
inline constexpr std::uint16_t kRecordScenProtect = 0x00DD;
inline constexpr std::uint16_t kRecordScl = 0x00A0;
inline constexpr std::uint16_t kRecordSelection = 0x001D;
inline constexpr std::uint16_t kRecordSetup = 0x00A1;
inline constexpr std::uint16_t kRecordStandardWidth = 0x0099;
inline constexpr std::uint16_t kRecordTopMargin = 0x0028;
inline constexpr std::uint16_t kRecordVCenter = 0x0084;
inline constexpr std::uint16_t kRecordVerticalPageBreaks = 0x001A;
inline constexpr std::uint16_t kRecordWindow2 = 0x023E;
inline constexpr std::uint16_t kRecordWsBool = 0x0081;

// Worksheet cells and row blocks.
inline constexpr std::uint16_t kRecordBlank = 0x0201;
inline constexpr std::uint16_t kRecordBoolErr = 0x0205;
// DBCell follows each row block and holds the offsets back to the block's first Row record and to
// each row's first cell.
inline constexpr std::uint16_t kRecordDBCell = 0x00D7;
inline constexpr std::uint16_t kRecordLabelSST = 0x00FD;
inline constexpr std::uint16_t kRecordMergedCells = 0x00E5;
// MulBlank and MulRK each pack the cells of consecutive columns of one row into a single record,
// as formatted blanks or RK numbers.
inline constexpr std::uint16_t kRecordMulBlank = 0x00BE;
inline constexpr std::uint16_t kRecordMulRK = 0x00BD;
inline constexpr std::uint16_t kRecordNumber = 0x0203;
inline constexpr std::uint16_t kRecordRK = 0x027E;
inline constexpr std::uint16_t kRecordRow = 0x0208;

// BOF substream types.
inline constexpr std::uint16_t kBOFWorkbookGlobals = 0x0005;
// The substream types are values of a field inside the BOF payload, never record codes of their
// own.
inline constexpr std::uint16_t kBOFWorksheet = 0x0010;

}  // namespace xls
