// Peer benchmark: writes the product-master-like workload with Apache POI HSSF.
// Usage: java -cp <classes>:poi.jar:... PoiWorkload OUT.xls
// The workload is described in README.md beside this file.

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;

import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFFont;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.BorderStyle;
import org.apache.poi.ss.usermodel.FillPatternType;
import org.apache.poi.ss.usermodel.HorizontalAlignment;
import org.apache.poi.ss.usermodel.VerticalAlignment;
import org.apache.poi.ss.util.CellRangeAddress;

public final class PoiWorkload {
    private static final int DATA_ROWS = 65528;
    private static final int COLS = 80;
    private static final int HEADER_ROW = 4;          // 0-based: rows 1-3 title, row 4 empty
    private static final int FIRST_DATA_ROW = HEADER_ROW + 1;
    private static final int DATE_COL = 75;
    private static final int DATE_BASE = 42736;       // 2017-01-01 as a day number since 1899-12-30
    private static final short HEADER_FILL = 0x13;    // palette olive 0x808000, nearest to RGB 0x808040
    private static final String TITLE_STAMP = "Tanggal Print 01/01/2017 08:00:00";

    private final HSSFWorkbook wb = new HSSFWorkbook();
    private final HSSFSheet sheet = wb.createSheet("Sheet1");
    private final HSSFCellStyle dateStyle = numberStyle("dd/mm/yyyy");
    private final HSSFCellStyle moneyStyle = numberStyle("#,##0.00");

    private PoiWorkload() {}

    private static boolean isTextColumn(int j) {
        return j < 30 || j >= 76;
    }

    private HSSFCellStyle numberStyle(String format) {
        HSSFCellStyle style = wb.createCellStyle();
        style.setDataFormat(wb.createDataFormat().getFormat(format));
        return style;
    }

    private HSSFFont boldFont(int points) {
        HSSFFont font = wb.createFont();
        font.setBold(true);
        font.setFontHeightInPoints((short) points);
        return font;
    }

    private HSSFCellStyle fontStyle(HSSFFont font) {
        HSSFCellStyle style = wb.createCellStyle();
        style.setFont(font);
        return style;
    }

    private HSSFCellStyle headerStyle() {
        HSSFCellStyle style = fontStyle(boldFont(10));
        style.setFillForegroundColor(HEADER_FILL);
        style.setFillPattern(FillPatternType.SOLID_FOREGROUND);
        style.setBorderTop(BorderStyle.THIN);
        style.setBorderBottom(BorderStyle.THIN);
        style.setBorderLeft(BorderStyle.THIN);
        style.setBorderRight(BorderStyle.THIN);
        style.setAlignment(HorizontalAlignment.CENTER);
        style.setVerticalAlignment(VerticalAlignment.CENTER);
        return style;
    }

    private void titleRow(int r, String text, HSSFCellStyle style) {
        HSSFRow row = sheet.createRow(r);
        for (int j = 0; j < COLS; j++) {
            row.createCell(j).setCellStyle(style);
        }
        row.getCell(0).setCellValue(text);
        sheet.addMergedRegion(new CellRangeAddress(r, r, 0, COLS - 1));
    }

    private void header() {
        HSSFCellStyle style = headerStyle();
        HSSFRow row = sheet.createRow(HEADER_ROW);
        for (int j = 0; j < COLS; j++) {
            sheet.setColumnWidth(j, 256 * (isTextColumn(j) ? 12 : 10));
            row.createCell(j).setCellValue("COL" + j);
            row.getCell(j).setCellStyle(style);
        }
    }

    private void dataRow(int i) {
        HSSFRow row = sheet.createRow(FIRST_DATA_ROW + i);
        for (int j = 0; j < 30; j++) {
            row.createCell(j).setCellValue("T" + j + "-" + (i * 7 + j) % 500);
        }
        for (int j = 30; j < 75; j += 2) {
            row.createCell(j).setCellValue((i * 31 + j) % 100000);
        }
        for (int j = 31; j < 75; j += 2) {
            row.createCell(j).setCellValue(((i * 17 + j) % 1000000) / 100.0);
            row.getCell(j).setCellStyle(moneyStyle);
        }
        row.createCell(DATE_COL).setCellValue(DATE_BASE + i % 365);
        row.getCell(DATE_COL).setCellStyle(dateStyle);
        for (int j = 76; j < COLS; j++) {
            row.createCell(j).setCellValue("PRODUCT NAME " + i % 5000 + " " + j);
        }
    }

    private void write(String path) throws IOException {
        titleRow(0, "MASTER PRODUK", fontStyle(boldFont(14)));
        titleRow(1, "KORDAN", fontStyle(boldFont(10)));
        titleRow(2, TITLE_STAMP, wb.createCellStyle());
        header();
        for (int i = 0; i < DATA_ROWS; i++) {
            dataRow(i);
        }
        try (OutputStream out = new FileOutputStream(path)) {
            wb.write(out);
        }
        wb.close();
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 1) {
            System.err.println("usage: PoiWorkload OUT.xls");
            System.exit(2);
        }
        new PoiWorkload().write(args[0]);
    }
}
